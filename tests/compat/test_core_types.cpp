/*
 * Tests CString buffer sharing, handling of empty and null input, failed formatting and
 * concatenation, then CException messages and the exception type thrown by a failed new. Copies
 * share one buffer until one of them changes. Only a default-constructed string and a failed
 * Format point at the single shared empty buffer.
 */
#include <gtest/gtest.h>

#include <climits>
#include <new>
#include <string>

#include "core_types.h"

TEST(CString, CopiesShareAndFormatLeavesCopiesAlone) {
  CString a("alpha");
  CString b = a;
  // Equal pointers show that the copy shares storage. Format then gives a its own buffer and
  // leaves b as it was.
  EXPECT_EQ((const char*)a, (const char*)b);  // one buffer
  a.Format("%s-%d", "beta", 7);
  EXPECT_STREQ(a, "beta-7");
  EXPECT_STREQ(b, "alpha");

  // A text may be formatted from itself: the old buffer stays valid.
  CString dir("/data");
  // dir's own current text is an argument to its Format.
  dir.Format("%s/%s", (const char*)dir, "sub");
  EXPECT_STREQ(dir, "/data/sub");
}

TEST(CString, EmptyBuffersAndNulls) {
  CString def;
  // Null input, concatenation and Format each get a buffer of their own, even when the result is
  // empty.
  EXPECT_EQ((const char*)def, CString::qor_cstr_empty());
  CString fromNull((const char*)nullptr);
  ASSERT_NE((const char*)fromNull, nullptr);
  EXPECT_STREQ(fromNull, "");
  EXPECT_NE((const char*)fromNull, CString::qor_cstr_empty());

  CString e1, e2;
  CString cat = e1 + e2;  // a new one-byte buffer, not the shared one
  EXPECT_STREQ(cat, "");
  EXPECT_NE((const char*)cat, CString::qor_cstr_empty());

  CString f;
  f.Format("%s", "");
  EXPECT_STREQ(f, "");
  EXPECT_NE((const char*)f, CString::qor_cstr_empty());
}

TEST(CString, FormatErrorGivesSharedEmpty) {
  // A width beyond INT_MAX makes vsnprintf fail with a negative length.
  CString s("x");
  std::string fmt = "%" + std::to_string((long long)INT_MAX + 10) + "d";
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
  // The failed Format drops "x" and falls back to the shared empty buffer.
  s.Format(fmt.c_str(), 1);
#pragma GCC diagnostic pop
  EXPECT_EQ((const char*)s, CString::qor_cstr_empty());
}

TEST(CString, ConcatenationAndComparison) {
  CString a("ab");
  CString b = a + "cd";
  EXPECT_STREQ(b, "abcd");
  EXPECT_STREQ("x" + a, "xab");
  a += 'z';
  EXPECT_STREQ(a, "abz");
  a += CString("!");
  EXPECT_STREQ(a, "abz!");
  EXPECT_TRUE(a == "abz!");
  EXPECT_TRUE(a != b);
  EXPECT_TRUE(CString("abcd") == b);
  // qor_cstr_cat returns a buffer that the caller releases with free().
  char* raw = CString::qor_cstr_cat("12", "345");
  EXPECT_STREQ(raw, "12345");
  std::free(raw);
}

TEST(CException, GetErrorMessageTruncatesAndClearsHelp) {
  CMemoryException e;
  EXPECT_STREQ(e.what(), "Not enough memory");
  char buf[8];
  std::memset(buf, 'x', sizeof buf);
  UINT help = 77;
  // A buffer of size 8 holds seven characters plus the terminator. The help context is set to 0.
  EXPECT_EQ(e.GetErrorMessage(buf, sizeof buf, &help), TRUE);
  EXPECT_EQ(help, 0u);
  EXPECT_STREQ(buf, "Not eno");

  char one[1] = {'x'};
  // A one-byte buffer receives only the terminator.
  EXPECT_EQ(e.GetErrorMessage(one, 1, nullptr), TRUE);
  EXPECT_EQ(one[0], 0);

  help = 5;
  // A null buffer still gives TRUE and clears the help value.
  EXPECT_EQ(e.GetErrorMessage(nullptr, 10, &help), TRUE);
  EXPECT_EQ(help, 0u);
}

TEST(CException, FailedNewThrowsMemoryException) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's operator new ends the program on such a request instead of failing it";
#endif
  bool caught = false;
  try {
    // Far beyond any machine's memory, but below the size the library rejects up front.
    volatile size_t huge = (size_t)1 << 46;
    char* volatile p = new char[huge];  // volatile: the pair must not be elided
    p[0] = 1;
    delete[] p;
  } catch (CException* e) {
    caught = true;
    EXPECT_STREQ(e->what(), "Not enough memory");
  } catch (std::bad_alloc&) {
    FAIL() << "operator new threw std::bad_alloc instead of CMemoryException*";
  }
  EXPECT_TRUE(caught);
}

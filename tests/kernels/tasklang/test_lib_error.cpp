/*
 * Checks each state of the error holder: a clear holder reports zero and "Error:no", a stored
 * message is kept verbatim and replaces any earlier one, assignment takes the other holder's
 * state, and Clear makes it clear again.
 */
#include <gtest/gtest.h>

#include "lib_error.h"

TEST(LibError, HolderStatesAndCopies) {
  CQorLibError h;
  EXPECT_EQ(h.IsError(), 0);
  EXPECT_STREQ(h.GetErrorMessage(), "Error:no");

  h.PutErrorMessage("bad %d value");  // taken literally
  EXPECT_NE(h.IsError(), 0);
  EXPECT_STREQ(h.GetErrorMessage(), "bad %d value");

  h.PutErrorMessage(CString("B"));  // a new message replaces the old one
  EXPECT_STREQ(h.GetErrorMessage(), "B");

  CQorLibError clear;
  h = clear;  // assigning a clear holder clears
  EXPECT_EQ(h.IsError(), 0);
  EXPECT_STREQ(h.GetErrorMessage(), "Error:no");

  CQorLibError set;
  set.PutErrorMessage("A");
  h = set;
  EXPECT_EQ(h.IsError(), 1);
  EXPECT_STREQ(h.GetErrorMessage(), "A");
  h.Clear();
  EXPECT_EQ(h.IsError(), 0);
  EXPECT_STREQ(h.GetErrorMessage(), "Error:no");
}

// The ".s" file: its byte layout, the reader's limits, and filing columns into it.
#include <cmath>
#include <cstring>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "smatrix_fixture.h"

namespace {

// Little-endian encoders written independently of the library.
std::string i16(int v) { return std::string{(char)(v & 0xFF), (char)((v >> 8) & 0xFF)}; }
std::string i32(int v) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += (char)((v >> (8 * i)) & 0xFF);
  return s;
}
std::string f64(double v) {
  unsigned char b[8];
  std::memcpy(b, &v, 8);  // the test host is little-endian
  return std::string((const char*)b, 8);
}
const std::string crlf = "\r\n";
std::string record(const std::string& text) { return i16((int)text.size()) + text + crlf; }

std::vector<_complex> column(std::initializer_list<double> values) {
  std::vector<_complex> c;
  for (auto it = values.begin(); it != values.end(); it += 2) c.push_back(_complex{*it, *(it + 1)});
  return c;
}

bool isMarker(const _complex& v) { return v.x == S_NOT_COMPUTED && v.y == S_NOT_COMPUTED; }

// A single-frequency one-input file with a chosen title, written through the module directly.
void writeOneFrequency(const std::string& path, const std::string& title, double f, int k = 0) {
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  std::vector<std::string> texts(2 * (k + 1), title);
  std::vector<S_INDEX> index((size_t)k + 1);
  for (int e = 0; e <= k; ++e) index[(size_t)e] = S_INDEX{&texts[2 * e][0], &texts[2 * e + 1][0], 0, 0, 0};
  INPUT_DATA d{};
  d.nInput = 1;
  d.nMode[0] = 1;
  d.nSize = 1;
  _complex m{0.25, -0.5};
  ASSERT_EQ(0, set_frq_nf(1));
  set_frq_element(f, 0);
  set_current_frq_num(0);
  ASSERT_EQ(0, save_S_matrix(&m, &d, path.c_str(), index.data(), k));
}

}  // namespace

TEST_F(SMatrixTest, FirstColumnCreatesTheFileByteForByte) {
  const std::string s = path("a.s");
  auto col = column({0.5, -0.25});
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), col.data(), 1e9, 1));

  std::string header = std::string("SMT\0", 4) + std::string("102\0", 4) + crlf + i16(7) + crlf +
                       record("BORIX-KVH V 2.00") + record("BORIX Kv-H Planar Analyzer. 2000") + i16(26) + i16(0) +
                       f64(0) + f64(0) + f64(0) + crlf + record("Borix Output Signal Viewer") + record(s);
  const int offset = (int)header.size() + 2 * (2 + 2 + 12 + 2);
  header += i16(14) + i16(1) + f64(1e9) + i32(offset) + crlf;      // offset table
  header += i16(14) + i16(0) + std::string(12, '\0') + crlf;       // spare table
  std::string block = f64(1e9) + i16(1) + i16(1) + i16(1) + crlf + f64(0.5) + f64(-0.25) + crlf;
  EXPECT_EQ(header + block, readBytes(s));
}

TEST_F(SMatrixTest, ThreeIndexEntriesAndTwoFrequencies) {
  const std::string s = path("k2.s");
  std::lock_guard<std::recursive_mutex> lock(QorSMatrixMutex());
  std::string texts[6] = {"t0", "s0", "t1", "s1", "t2", "s2"};
  S_INDEX index[3];
  for (int e = 0; e < 3; ++e) index[e] = S_INDEX{&texts[2 * e][0], &texts[2 * e + 1][0], 1.0 * e, 2.0, 3.0};
  INPUT_DATA d{};
  d.nInput = 2;
  d.nMode[0] = d.nMode[1] = 1;
  d.nSize = 2;
  _complex m1[4] = {{1, 0}, {2, 0}, {3, 0}, {4, 0}}, m2[4] = {{5, 1}, {6, 1}, {7, 1}, {8, 1}};
  set_frequency(1, 1, 2);  // GHz: 1e9 and 2e9
  set_current_frq_num(0);
  ASSERT_EQ(0, save_S_matrix(m1, &d, s.c_str(), index, 2));
  set_current_frq_num(1);
  ASSERT_EQ(0, save_S_matrix(m2, &d, s.c_str(), index, 2));

  const std::string bytes = readBytes(s);
  EXPECT_EQ(i16(11), bytes.substr(10, 2));
  SFileContent c = readSFile(s);
  ASSERT_EQ(0, c.result);
  EXPECT_EQ(2, c.k);
  EXPECT_EQ((std::vector<std::string>{"t0", "t1", "t2"}), c.titles);
  EXPECT_EQ((std::vector<double>{1e9, 2e9}), c.freqs);
  EXPECT_EQ(8, c.matrices[1][3].x);
  // Six text records after the index record, then the offset table (count 2), then the spare (count 0).
  size_t at = 14 + 2 + 16 + 2 + 2 + 32 + 2 + 2 + 2 + 72 + 2 + 6 * (2 + 2 + 2);
  EXPECT_EQ(i16(26), bytes.substr(at, 2));
  EXPECT_EQ(i16(2), bytes.substr(at + 2, 2));
  EXPECT_EQ(i16(26), bytes.substr(at + 30, 2));
  EXPECT_EQ(i16(0), bytes.substr(at + 32, 2));
}

TEST_F(SMatrixTest, ReaderAcceptsAndRefusesHeaders) {
  const std::string s = path("r.s");
  auto col = column({1, 2});
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), col.data(), 2e9, 1));
  const std::string good = readBytes(s);
  // Offsets in the one-entry file: the index record's k, and the block's nInput and nSize.
  const size_t kAt = 14 + 20 + 36 + 2;
  const size_t block = good.size() - (8 + 2 + 2 + 2 + 2 + 16 + 2);
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
    int expected;
  } cases[] = {
      {"any fourth magic byte", 3, "X", 0},
      {"other magic", 0, "SMX", -2},
      {"version 103", 4, "103", 0},
      {"version 101", 4, "101", -2},
      {"version not a number", 4, "abc", -2},
      {"three index entries", kAt, i16(3), -1},
      {"21 inputs", block + 8, i16(21), -1},
      {"order 0", block + 12, i16(0), -1},
      {"order 256", block + 12, i16(256), -1},
  };
  for (const Case& c : cases) {
    std::string bytes = good;
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    writeBytes(s, bytes);
    SFileContent r = readSFile(s);
    EXPECT_EQ(c.expected, r.result) << c.what;
    if (c.expected == 0) {
      EXPECT_EQ(std::vector<double>{2e9}, r.freqs) << c.what;
    }
  }
  // The reader takes the frequency from the offset table, not from the block.
  std::string bytes = good;
  bytes.replace(block, 8, f64(7e9));
  writeBytes(s, bytes);
  EXPECT_EQ(std::vector<double>{2e9}, readSFile(s).freqs);
  EXPECT_EQ(-2, readSFile(path("missing.s")).result);
}

TEST_F(SMatrixTest, TextsUpTo259BytesAreRead) {
  const std::string s = path("t.s");
  writeOneFrequency(s, std::string(259, 'a'), 1e9);
  SFileContent c = readSFile(s);
  ASSERT_EQ(0, c.result);
  EXPECT_EQ(std::string(259, 'a'), c.titles[0]);
  writeOneFrequency(s, std::string(260, 'a'), 1e9);
  EXPECT_EQ(-1, readSFile(s).result);
}

TEST_F(SMatrixTest, ColumnsFillOneFrequency) {
  const std::string s = path("c.s");
  auto c1 = column({0.1, 0.2, 0.3, 0.4, 0.5, 0.6});
  auto c2 = column({1, 2, 3, 4, 5, 6});
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c1.data(), 3e9, 3));
  SFileContent a = readSFile(s);
  ASSERT_EQ(1u, a.freqs.size());
  EXPECT_EQ(3, a.inputs[0].nInput);
  EXPECT_EQ(3, a.inputs[0].nSize);
  EXPECT_EQ(0.3, a.matrices[0][3].x);  // row 2, column 1
  EXPECT_TRUE(isMarker(a.matrices[0][1]));
  EXPECT_TRUE(isMarker(a.matrices[0][8]));

  ASSERT_EQ(0, save_S_matrix_element(3, s.c_str(), c2.data(), 3e9, 3));
  ASSERT_EQ(0, save_S_matrix_element(3, s.c_str(), c2.data(), 3e9, 3));  // the same column again
  SFileContent b = readSFile(s);
  ASSERT_EQ(1u, b.freqs.size());
  EXPECT_EQ(0.5, b.matrices[0][6].x);
  EXPECT_EQ(6, b.matrices[0][8].y);
  EXPECT_TRUE(isMarker(b.matrices[0][4]));
}

TEST_F(SMatrixTest, NewFrequenciesMergeInAscendingOrder) {
  const std::string s = path("m.s");
  auto c = column({1, 0, 0, 1});
  for (double f : {3e9, 1e9, 2e9}) ASSERT_EQ(0, save_S_matrix_element(2, s.c_str(), c.data(), f, 2));
  const double near = 2e9 * (1 + 1e-14);
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), near, 2));
  SFileContent m = readSFile(s);
  ASSERT_EQ(0, m.result);
  EXPECT_EQ((std::vector<double>{1e9, 2e9, near, 3e9}), m.freqs);
  EXPECT_TRUE(isMarker(m.matrices[2][1]));
  EXPECT_EQ(1, m.matrices[2][0].x);
  EXPECT_EQ(1, m.matrices[1][1].x);
  EXPECT_EQ(s, m.sources[0]);
  // A column at 0 Hz is merged like any other.
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), 0, 2));
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), 4e9, 2));
  EXPECT_EQ((std::vector<double>{0, 1e9, 2e9, near, 3e9, 4e9}), readSFile(s).freqs);
  EXPECT_FALSE(fileExists(s + "$"));
  EXPECT_FALSE(fileExists(s + "$$"));
}

// A merge makes no file beside the target but the file module's own temporary one: a user's file
// named as the target with "$" stays as it was, and a target name of 255 bytes is merged.
TEST_F(SMatrixTest, AMergeTakesNoNameOfTheUsersAndFitsTheLongestName) {
  auto c = column({1, 0, 0, 1});
  for (const std::string& name : {std::string("smatrix.s"), std::string(253, 'n') + ".s"}) {
    SCOPED_TRACE(name.size());
    const std::string s = path(name);
    if (name.size() < 255) std::ofstream(s + "$") << "the user's";
    for (double f : {2e9, 1e9, 3e9}) ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), f, 2)) << QorSMatrixLastError();
    EXPECT_EQ((std::vector<double>{1e9, 2e9, 3e9}), readSFile(s).freqs);
    if (name.size() < 255) {
      std::ifstream in(s + "$");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
    }
  }
}

TEST_F(SMatrixTest, AtMost99FrequenciesAfterAMerge) {
  const std::string s = path("full.s");
  auto c = column({1, 0});
  for (int i = 1; i <= 99; ++i) ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), i * 1e8, 1)) << i;
  const std::string before = readBytes(s);
  EXPECT_EQ(-1, save_S_matrix_element(1, s.c_str(), c.data(), 1e11, 1));
  EXPECT_EQ(before, readBytes(s));
  SFileContent m = readSFile(s);
  EXPECT_EQ(99u, m.freqs.size());
  // A stored frequency can still be replaced.
  auto d = column({7, 0});
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), d.data(), 5e8, 1));
  EXPECT_EQ(7, readSFile(s).matrices[4][0].x);
}

TEST_F(SMatrixTest, RefusedColumnsLeaveTheFileAlone) {
  const std::string s = path("x.s");
  auto c = column({1, 2, 3, 4, 5, 6});
  EXPECT_EQ(-1, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 0));
  EXPECT_EQ(-1, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 21));
  // A column index outside 1..n is an error, not a matrix of markers.
  EXPECT_EQ(-1, save_S_matrix_element(0, s.c_str(), c.data(), 1e9, 2));
  EXPECT_EQ(-1, save_S_matrix_element(3, s.c_str(), c.data(), 1e9, 2));
  EXPECT_NE(std::string::npos, QorSMatrixLastError().find("Column 3 of the S-matrix is outside 1..2"));
  EXPECT_FALSE(fileExists(s));

  writeBytes(s, "hello");
  EXPECT_EQ(-2, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 2));
  EXPECT_EQ("hello", readBytes(s));

  // A stored frequency with two inputs keeps both its columns when a three-input run
  // files a column there, whichever column it is.
  std::remove(s.c_str());
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 2));
  ASSERT_EQ(0, save_S_matrix_element(2, s.c_str(), c.data(), 1e9, 2));
  const std::string two = readBytes(s);
  EXPECT_EQ(-1, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 3));
  EXPECT_EQ(-1, save_S_matrix_element(3, s.c_str(), c.data(), 1e9, 3));
  EXPECT_EQ(two, readBytes(s));
}

TEST_F(SMatrixTest, AFailedOrRefusedRewriteKeepsTheOldFile) {
  const std::string s = path("keep.s");
  auto c = column({1, 2});
  ASSERT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), 1e9, 1));
  // A new frequency is merged without a file of its own beside the target: what the user has
  // under the name with "$" is neither needed nor touched.
  ASSERT_EQ(0, ::mkdir((s + "$").c_str(), 0700));
  EXPECT_EQ(0, save_S_matrix_element(1, s.c_str(), c.data(), 2e9, 1));
  struct stat st;
  EXPECT_TRUE(::stat((s + "$").c_str(), &st) == 0 && S_ISDIR(st.st_mode));
  const std::string before = readBytes(s);
  // A target name that is a symbolic link is never written through: not for a replaced column,
  // a merged frequency or a new file (a link leading nowhere).
  const std::string link = path("link.s"), nowhere = path("nowhere.s"), dangling = path("dangling.s");
  ASSERT_EQ(0, ::symlink(s.c_str(), link.c_str()));
  ASSERT_EQ(0, ::symlink(nowhere.c_str(), dangling.c_str()));
  const struct {
    std::string target, leadsTo;
    double frequency;
  } cases[] = {{link, s, 1e9}, {link, s, 3e9}, {dangling, nowhere, 1e9}};
  for (const auto& k : cases) {
    QorSMatrixClearLastError();
    EXPECT_EQ(-1, save_S_matrix_element(1, k.target.c_str(), c.data(), k.frequency, 1)) << k.target;
    EXPECT_EQ("Can't write S-matrix file " + k.target + ": a symbolic link to " + k.leadsTo +
                  ": a file is never written through a link",
              QorSMatrixLastError())
        << k.target;
  }
  EXPECT_EQ(before, readBytes(s));
  EXPECT_FALSE(fileExists(nowhere));
}

TEST_F(SMatrixTest, MergeNeedsEqualIndexEntries) {
  const std::string a = path("a.s"), b = path("b.s");
  auto c = column({1, 2});
  ASSERT_EQ(0, save_S_matrix_element(1, a.c_str(), c.data(), 1e9, 1));
  writeOneFrequency(b, "other", 2e9, 1);
  const std::string before = readBytes(a);
  EXPECT_EQ(-1, S_add(a.c_str(), b.c_str()));
  EXPECT_EQ(before, readBytes(a));
  writeOneFrequency(b, "other", 1e9);  // the same frequency: the added file's entry wins
  ASSERT_EQ(0, S_add(a.c_str(), b.c_str()));
  SFileContent u = readSFile(a);
  ASSERT_EQ(1u, u.freqs.size());
  EXPECT_EQ(0.25, u.matrices[0][0].x);
}

TEST_F(SMatrixTest, ConcurrentWritersLoseNoColumn) {
  const std::string shared = path("shared.s"), other = path("other.s");
  auto worker = [&](int id) {
    auto c = column({1.0 * id, 0, 2, 0});
    for (int f = 0; f < 10; ++f) {
      EXPECT_EQ(0, save_S_matrix_element(1 + id % 2, shared.c_str(), c.data(), (1 + f + 10 * (id / 2)) * 1e8, 2));
      EXPECT_EQ(0, save_S_matrix_element(1, other.c_str(), c.data(), (1 + f + 10 * id) * 1e8, 2));
    }
  };
  std::vector<std::thread> threads;
  for (int id = 0; id < 4; ++id) threads.emplace_back(worker, id);
  for (auto& t : threads) t.join();
  SFileContent a = readSFile(shared), b = readSFile(other);
  ASSERT_EQ(0, a.result);
  ASSERT_EQ(20u, a.freqs.size());
  for (const auto& m : a.matrices) {
    EXPECT_FALSE(isMarker(m[0]));
    EXPECT_FALSE(isMarker(m[1]));
  }
  EXPECT_EQ(40u, b.freqs.size());
}

namespace {

// A one-entry file of the given blocks (each n x n with one input of n modes) and an offset
// table whose entries point where the caller says; offsets are from the start of the blocks.
std::string handMadeFile(const std::vector<int>& orders, const std::vector<long>& entries) {
  std::string header = std::string("SMT\0", 4) + std::string("102\0", 4) + crlf + i16(7) + crlf +
                       record("BORIX-KVH V 2.00") + record("BORIX Kv-H Planar Analyzer. 2000") + i16(26) + i16(0) +
                       f64(0) + f64(0) + f64(0) + crlf + record("t") + record("s");
  const size_t tableBytes = 2 + 2 + 12 * entries.size() + 2 + (2 + 2 + 2);
  const long blocksAt = (long)(header.size() + tableBytes);
  std::string table = i16((int)(12 * entries.size() + 2)) + i16((int)entries.size());
  for (long e : entries) table += f64(1e9) + i32((int)(blocksAt + e));
  table += crlf + i16(2) + i16(0) + crlf;
  std::string blocks;
  for (int n : orders) {
    blocks += f64(1e9) + i16(1) + i16(n) + i16(n) + crlf;
    blocks += std::string((size_t)16 * n * n, '\0') + crlf;
  }
  return header + table + blocks;
}

long blockBytes(int n) { return 8 + 2 + 2 + 2 + 2 + 16L * n * n + 2; }

}  // namespace

TEST_F(SMatrixTest, ReaderRefusesTablesThatShareBlocksOrOutgrowTheFile) {
  const std::string s = path("hostile.s");
  // The sound shape first: two blocks, each read once.
  writeBytes(s, handMadeFile({2, 3}, {0, blockBytes(2)}));
  SFileContent good = readSFile(s);
  ASSERT_EQ(0, good.result) << QorSMatrixLastError();
  ASSERT_EQ(2u, good.matrices.size());
  EXPECT_EQ(9u, good.matrices[1].size());

  struct Case {
    const char* what;
    std::vector<int> orders;
    std::vector<long> entries;
    std::string message;
  } cases[] = {
      {"second entry on the first block", {2, 3}, {0, 0}, "Block 2 of S-matrix file " + s + " overlaps block 1"},
      {"entry before the file", {2}, {0, -100000}, "Block 2 of S-matrix file " + s + " does not lie within the file"},
      {"entry after the file", {2}, {0, 100000}, "Block 2 of S-matrix file " + s + " does not lie within the file"},
  };
  for (const Case& c : cases) {
    writeBytes(s, handMadeFile(c.orders, c.entries));
    EXPECT_EQ(-1, readSFile(s).result) << c.what;
    EXPECT_NE(std::string::npos, QorSMatrixLastError().find(c.message)) << c.what << ": " << QorSMatrixLastError();
  }
  // A block whose order asks for more bytes than the file holds is refused before it is read.
  std::string bytes = handMadeFile({2}, {0});
  const size_t order = bytes.size() - (size_t)blockBytes(2) + 10;
  bytes.replace(order, 4, i16(200) + i16(200));
  writeBytes(s, bytes);
  EXPECT_EQ(-1, readSFile(s).result);
  EXPECT_NE(std::string::npos,
            QorSMatrixLastError().find("Block 1 of S-matrix file " + s + " does not lie within the file"));
  // Matrices read are held in memory: a file larger than any the format makes is not opened (a
  // sparse one here), and a /proc file, whose size says nothing, fails at once.
  writeBytes(s, handMadeFile({2, 3}, {0, blockBytes(2)}));
  ASSERT_EQ(0, ::truncate(s.c_str(), kMaxSFileBytes + 1));
  EXPECT_EQ(-2, readSFile(s).result);
  EXPECT_EQ("Can't open S-matrix file " + s, QorSMatrixLastError());
  EXPECT_EQ(-1, readSFile("/proc/self/pagemap").result);
  EXPECT_EQ("Error when read S-matrix file /proc/self/pagemap", QorSMatrixLastError());
}

TEST_F(SMatrixTest, AFullTableOnOneLargeBlockIsRefusedAtOnce) {
  // 65,535 entries on one 255 x 255 block: about 1.8 MB that would make the reader allocate and
  // read a megabyte per entry.
  const std::string s = path("one_block.s");
  writeBytes(s, handMadeFile({255}, std::vector<long>(65535, 0)));
  EXPECT_EQ(-1, readSFile(s).result);
  // Refused at the second entry, before its block is read: the work of one block, not 65,535.
  EXPECT_NE(std::string::npos, QorSMatrixLastError().find("Block 2 of S-matrix file " + s + " overlaps block 1"));
}

TEST_F(SMatrixTest, ReaderRefusesModeCountsBelowOne) {
  const std::string s = path("modes.s");
  std::string bytes = handMadeFile({2}, {0});
  const size_t modes = bytes.size() - (size_t)blockBytes(2) + 10;
  for (int m : {0, -3}) {
    bytes.replace(modes, 2, i16(m));
    writeBytes(s, bytes);
    EXPECT_EQ(-1, readSFile(s).result) << m;
    EXPECT_NE(std::string::npos,
              QorSMatrixLastError().find("Block 1 of S-matrix file " + s + " has " + std::to_string(m) + " modes at input 1"))
        << QorSMatrixLastError();
  }
}

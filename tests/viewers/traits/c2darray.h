// Stand-in for the pattern viewer's pattern object: enough for the document to make, query and
// destroy one per curve.
#pragma once

#include <string>
#include <vector>

class c2DArray {
 public:
  c2DArray() { Made().push_back(this); }
  ~c2DArray() { Destroyed().push_back(this); }
  int IsError() const { return m_error.empty() ? 0 : 1; }
  const char* GetError() const { return m_error.c_str(); }
  std::string m_error;

  static std::vector<const c2DArray*>& Made() {
    static std::vector<const c2DArray*> made;
    return made;
  }
  static std::vector<const c2DArray*>& Destroyed() {
    static std::vector<const c2DArray*> destroyed;
    return destroyed;
  }
};

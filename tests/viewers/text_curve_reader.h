// Curve reader of the test builds of the graph document: lines "x re im" of a text file.
#pragma once

#include <fstream>
#include <vector>

#include "qormarvodoc.h"

inline int ReadTextCurve(const char* path, complex** ppS, double** ppX, int* pnPoint) {
  *pnPoint = 0;
  std::ifstream in(QorGraphNativePath(path));
  std::vector<double> x, re, im;
  double a, b, c;
  while (in >> a >> b >> c) {
    x.push_back(a);
    re.push_back(b);
    im.push_back(c);
  }
  if (x.empty()) return 0;
  delete[] *ppX;
  delete[] *ppS;
  *ppX = new double[x.size()];
  *ppS = new complex[x.size()];
  for (size_t i = 0; i < x.size(); ++i) {
    (*ppX)[i] = x[i];
    (*ppS)[i] = complex{re[i], im[i]};
  }
  *pnPoint = (int)x.size();
  return 1;
}

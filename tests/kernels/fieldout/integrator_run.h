// A time loop in miniature for the integrator tests: it feeds a known field, one level per time
// step, through the driver's interface (six words a node, the word of the step's phase).
#pragma once

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "field_integrator.h"
#include "indan_param.h"
#include "task_values.h"

inline CQorKVH_IndanParam TestParam(const char* angleUnit) {
  CQorKVH_IndanParam p;
  CQorLibError e;
  CString lines[] = {QorFormat("ANGLE_UNIT %s;", angleUnit), "TIME_UNIT ns;"};
  for (CString& l : lines) p.Read(l, e);
  return p;
}

struct IntegratorRun {
  static constexpr double kPi = 3.141592653589793;
  int nX = 30, nY = 24;
  double delta = 0.001, xmin = 0, ymin = 0;
  double freq = 1e9;
  double dT = 1.0 / (64 * 1e9);
  CFieldIntegrated fi;
  std::vector<double> state;

  // FIELD_DISTRIBUTION (or _M) of base over [tmin, tmin + periods / freq].
  void Configure(const std::string& base, bool memory, double tmin, int periods, const char* angleUnit = "gradus") {
    fi.SetFile(CString(base.c_str()));
    fi.SetFreq(freq);
    fi.SetTmin(tmin);
    fi.SetTmax(tmin + periods / freq);
    if (memory) fi.SetIntegrateInMemory();
    CQorKVH_IndanParam p = TestParam(angleUnit);
    fi.InitAllFile(nX, nY, delta, xmin, ymin, p, dT);
    fi.SetNodeStep(6);
    state.assign(6 * (size_t)nX * nY, 0.0);
  }

  // Levels nT = first ... last with the field v(node, t).
  int Levels(int first, int last, const std::function<double(int, int, double)>& v) {
    for (int nT = first; nT <= last; ++nT) {
      const double t = nT * dT;
      const int k = nT % 4;
      for (int j = 0; j < nY; ++j)
        for (int i = 0; i < nX; ++i) {
          double* node = &state[6 * ((size_t)j * nX + i)];
          for (int w = 0; w < 6; ++w) node[w] = -99.0;  // only the phase's word is the field
          node[k] = v(i, j, t);
        }
      if (fi.Integrate(t, nT, state.data() + k)) return nT;
    }
    return -1;
  }
};

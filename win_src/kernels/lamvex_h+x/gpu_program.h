// The OpenCL C program of the X-mode time step on the video card: the interior update
// ("xpass"), metal nodes ("xmetal"), absorber and magnetic-wall nodes ("xabs"), and the
// copies of port neighbourhoods to and from the exchange buffer ("xgather", "xscatter").
#pragma once

extern const char* const g_szQorGpuXSrc;

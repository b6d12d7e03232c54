#include "CharacterScanAvx2.h"

namespace vindral::scan {

bool HasAvx2() noexcept {
#if VINDRAL_HAS_AVX2_SCAN
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
#else
  return false;
#endif
}

}  // namespace vindral::scan

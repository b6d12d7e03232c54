#include <gtest/gtest.h>

#include <cmath>

#include "values_test_support.h"

namespace {

using namespace values_test;

TEST(MathBuiltins, AbsAndSgnBySubtype) {
  EXPECT_TRUE(Same(L(32768), Call(u"Abs", {I(-32768)})));
  EXPECT_TRUE(Same(D(2147483648.0), Call(u"Abs", {L(INT32_MIN)})));
  EXPECT_TRUE(Same(D(1.5), Call(u"Abs", {D(-1.5)})));
  EXPECT_TRUE(Same(D(2), Call(u"Abs", {S(u"-2")})));
  EXPECT_TRUE(Same(I(1), Call(u"Abs", {B(true)})));
  EXPECT_TRUE(Same(I(0), Call(u"Abs", {Variant()})));
  EXPECT_TRUE(Same(Null(), Call(u"Abs", {Null()})));
  EXPECT_TRUE(Same(I(-1), Call(u"Sgn", {D(-0.5)})));
  EXPECT_TRUE(Same(I(0), Call(u"Sgn", {Variant()})));
  EXPECT_TRUE(Same(I(1), Call(u"Sgn", {S(u"3")})));
}

TEST(MathBuiltins, DoubleFunctionsAndTheirDomains) {
  EXPECT_TRUE(Same(D(4), Call(u"Sqr", {I(16)})));
  EXPECT_TRUE(Same(D(1), Call(u"Exp", {I(0)})));
  EXPECT_TRUE(Same(D(1), Call(u"Log", {Call(u"Exp", {I(1)})})));
  EXPECT_TRUE(Same(D(0), Call(u"Sin", {I(0)})));
  EXPECT_TRUE(Same(D(1), Call(u"Cos", {Variant()})));
  EXPECT_TRUE(Same(D(M_PI), Call(u"Atn", {I(1)}).RawDouble() * 4));
  EXPECT_NEAR(1.0, Call(u"Tan", {D(M_PI / 4)}).RawDouble(), 1e-12);

  EXPECT_EQ(5, CallError(u"Sqr", {I(-1)}));
  EXPECT_EQ(5, CallError(u"Log", {I(0)}));
  EXPECT_EQ(6, CallError(u"Exp", {I(1000)}));
  EXPECT_EQ(94, CallError(u"Sqr", {Null()}));
  EXPECT_EQ(13, CallError(u"Sin", {S(u"x")}));
}

TEST(MathBuiltins, RndSequencesAndRepeats) {
  vbscript::builtins::Context context;
  for (int i = 0; i < 200; ++i) {
    Variant r = Call(context, u"Rnd", {});
    ASSERT_EQ(VarType::Single, r.Type());
    ASSERT_GE(r.RawSingle(), 0.0f);
    ASSERT_LT(r.RawSingle(), 1.0f);
  }
  const Variant last = Call(context, u"Rnd", {});
  EXPECT_TRUE(Same(last, Call(context, u"Rnd", {I(0)})));

  // A negative argument restarts the same sequence every time.
  const Variant first = Call(context, u"Rnd", {I(-3)});
  const Variant next = Call(context, u"Rnd", {});
  EXPECT_TRUE(Same(first, Call(context, u"Rnd", {I(-3)})));
  EXPECT_TRUE(Same(next, Call(context, u"Rnd", {})));

  // Randomize changes the running seed: the same number twice gives two sequences.
  Call(context, u"Randomize", {I(42)});
  const Variant seeded = Call(context, u"Rnd", {});
  Call(context, u"Randomize", {I(42)});
  EXPECT_FALSE(Same(seeded, Call(context, u"Rnd", {})));
}

TEST(MathBuiltins, RndStartsFromTheLanguageSeed) {
  vbscript::builtins::Context context;
  EXPECT_TRUE(Same(Variant(0.01953125f), Call(context, u"Rnd", {I(0)})));
  // One step of the generator: (0x50000 * 0x43FD43FD + 0xC39EC3) mod 2^24 = 0xB49EC3.
  const Variant first = Call(context, u"Rnd", {});
  EXPECT_TRUE(Same(Variant(static_cast<float>(0xB49EC3) / 16777216.0f), first));
  EXPECT_TRUE(Same(first, Call(context, u"Rnd", {I(0)})));
}

TEST(MathBuiltins, RgbPacksAndClamps) {
  EXPECT_TRUE(Same(L(0x0000FF), Call(u"RGB", {I(255), I(0), I(0)})));
  EXPECT_TRUE(Same(L(0xFF8040), Call(u"RGB", {I(64), I(128), I(300)})));
  EXPECT_EQ(5, CallError(u"RGB", {I(-1), I(0), I(0)}));
}

}  // namespace

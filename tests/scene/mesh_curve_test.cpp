/*
 * Checks the curve the mesh layer draws from a window of values: each neighbouring pair of samples
 * gives eight points, scaled against the window's largest value between a bottom line at -0.7 and
 * a top at 0.42. The last test runs the integrate stage, then the catmull stage too, on their own
 * threads and expects the same curve curve_of computes on the calling thread.
 */
#include "scene/layers/mesh_curve.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "mesh_fixture.hpp"

namespace velmora {
namespace {

using testing::curve_of;

TEST(MeshCurve, TwoValuesGiveEightPointsOnTheStraightSegmentStartingAnEighthIn) {
  const std::vector<double> samples{30, 60};
  const Curve curve = curve_of(samples);
  ASSERT_EQ(curve.size(), 8u);
  EXPECT_NEAR(curve.front().position[0], -0.896186f, 1e-6);
  EXPECT_NEAR(curve.front().position[1], -0.07f, 1e-6);
  EXPECT_NEAR(curve.back().position[0], -0.869492f, 1e-6);
  EXPECT_NEAR(curve.back().position[1], 0.42f, 1e-6);
  for (size_t i = 0; i < curve.size(); ++i) {
    // t = (i + 1) / 8 skips each segment's start. With max 60, 30 maps to -0.14 and 60 to 0.42, so
    // i = 0 gives y = -0.14 + 0.07 = -0.07, and i = 7 lands on the end value.
    const float t = static_cast<float>(i + 1) / 8.0f;
    EXPECT_NEAR(curve[i].position[0], -0.9f + t * curve_step(), 1e-6) << i;
    EXPECT_NEAR(curve[i].position[1], -0.14f + t * 0.56f, 1e-6) << i;
    EXPECT_EQ(curve[i].position[2], 0.0f);
  }
}

TEST(MeshCurve, EqualValuesAreFlatAtTheTopOfTheGraph) {
  const std::vector<double> samples(60, 75.0);
  for (const SplineVertex& point : curve_of(samples))
    EXPECT_FLOAT_EQ(point.position[1], 0.42f);
  // Sixty values make 59 segments of eight points each.
  EXPECT_EQ(curve_of(samples).size(), 8u * 59);
}

TEST(MeshCurve, AnUndershootIsClampedAtTheBottomLine) {
  // The steep rise after the zeros swings the curve below the bottom line before it.
  const std::vector<double> samples{0, 0, 0, 144, 144};
  const Curve curve = curve_of(samples);
  float lowest = 1.0f;
  for (const SplineVertex& point : curve)
    lowest = std::min(lowest, point.position[1]);
  // Exact equality: a clamped point takes the bottom value itself.
  EXPECT_EQ(lowest, -0.7f);
}

TEST(MeshCurve, AWindowOfZerosLiesOnTheBottomLine) {
  const std::vector<double> samples(5, 0.0);
  for (const SplineVertex& point : curve_of(samples))
    EXPECT_EQ(point.position[1], -0.7f);
}

TEST(MeshCurve, TheStagesGiveTheCurveInOrderWhateverOrderTheSegmentsArriveIn) {
  auto [segment_sender, segment_receiver] = make_channel<SegmentPoints>();
  auto [curve_sender, curve_receiver] = make_channel<Curve>();
  std::thread integrate(integrate_loop,
                        IntegrateStage{std::move(segment_receiver), std::move(curve_sender)});

  const std::vector<double> samples{10, 50, 20, 90, 40};
  // k-- > 0 starting at 4 sends segments 3, 2, 1, 0, the reverse of their order; 90 is the
  // window's largest value, as curve_of uses.
  for (size_t k = samples.size() - 1; k-- > 0;)
    ASSERT_TRUE(segment_sender.send(Segment{k, segment_curve(samples, 90, k, curve_step())}).ok());
  // Only this marker makes the integrate stage hand over the collected segments as one curve.
  ASSERT_TRUE(segment_sender.send(EndOfBatch{}).ok());
  std::optional<Curve> curve = curve_receiver.recv();
  ASSERT_TRUE(curve);
  EXPECT_EQ(*curve, curve_of(samples));

  // The whole pipeline through "catmull", with one task per segment.
  auto [job_sender, job_receiver] = make_channel<MeshJob>();
  std::thread catmull(catmull_loop, CatmullStage{std::move(job_receiver), segment_sender});
  { auto released = std::move(segment_sender); }
  ASSERT_TRUE(job_sender.send(MeshJob{samples, 90}).ok());
  curve = curve_receiver.recv();
  ASSERT_TRUE(curve);
  EXPECT_EQ(*curve, curve_of(samples));

  // Closing the job channel ends both stages, in order, and then the curve channel.
  { auto released = std::move(job_sender); }
  catmull.join();
  integrate.join();
  // An empty result means the curve channel is closed, not merely empty.
  EXPECT_FALSE(curve_receiver.recv());
}

}  // namespace
}  // namespace velmora

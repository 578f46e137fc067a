#include "math/EulerText.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <sstream>

namespace Math
{
namespace
{
constexpr double kDegreesPerRadian = 57.295779513082320876;
// The most decimals tried for a text that reads back exactly, and the most
// used otherwise.
constexpr int kMostExactDecimals = 6;
constexpr int kMostRoundedDecimals = 4;
// About how far (in degrees) the yaw of a float quaternion may be off, times
// a margin, at a pitch of 0; the error grows as 1 / cos(pitch).
constexpr double kAngleNoiseDegrees = 4.0e-5;
// Rounds of reading back and writing again before the text is taken as it is.
constexpr int kMostSettleRounds = 8;

// A rotation in double precision, normalised.
struct Rotation
{
  double x = 0.0, y = 0.0, z = 0.0, w = 1.0;
};

Rotation Normalised(const Quaternion& q)
{
  const double x = q.x, y = q.y, z = q.z, w = q.w;
  const double length = std::sqrt(x * x + y * y + z * z + w * w);
  if (length == 0.0)
    return {};
  return {x / length, y / length, z / length, w / length};
}

// Hamilton product a b (b applied first).
Rotation Product(const Rotation& a, const Rotation& b)
{
  return {
    a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
    a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Rotation Inverse(const Rotation& r)
{
  return {-r.x, -r.y, -r.z, r.w};
}

struct EulerDegrees
{
  double pitch = 0.0;
  double yaw = 0.0;
  double roll = 0.0;
  // |cos(pitch)|: how well yaw and roll can be told apart.
  double cosPitch = 1.0;
};

// An angle in degrees brought into (-180, 180].
double Wrapped(double degrees)
{
  double wrapped = std::remainder(degrees, 360.0);
  if (wrapped <= -180.0)
    wrapped += 360.0;
  return wrapped;
}

double Rounded(double degrees, int decimals)
{
  // The powers of ten used here, exactly as std::pow(10.0, decimals) gives them.
  static const double kScales[] = {1.0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6};
  const double scale = decimals >= 0 && decimals <= kMostExactDecimals ? kScales[decimals]
                                                                         : std::pow(10.0, decimals);
  return std::round(degrees * scale) / scale;
}

// The Euler angles of the rotation, in the convention of
// Quaternion::CreateFromEuler (Hamilton: yaw * pitch * roll).
EulerDegrees AnglesOf(const Rotation& r)
{
  EulerDegrees angles;
  // sin(pitch), and cos(pitch) times (cos(roll), sin(roll)).
  const double sinPitch = 2.0 * (r.x * r.w - r.z * r.y);
  const double rollCos = 1.0 - 2.0 * (r.z * r.z + r.x * r.x);
  const double rollSin = 2.0 * (r.w * r.z + r.x * r.y);
  angles.cosPitch = std::hypot(rollCos, rollSin);
  angles.pitch = std::atan2(sinPitch, angles.cosPitch) * kDegreesPerRadian;
  angles.roll = std::atan2(rollSin, rollCos) * kDegreesPerRadian;
  angles.yaw = std::atan2(2.0 * (r.w * r.y + r.x * r.z), 1.0 - 2.0 * (r.y * r.y + r.x * r.x)) *
               kDegreesPerRadian;
  return angles;
}

// The roll that, after the given pitch and yaw, comes closest to the rotation.
double RollFor(const Rotation& r, double pitch, double yaw)
{
  const double halfPitch = pitch / kDegreesPerRadian / 2.0;
  const double halfYaw = yaw / kDegreesPerRadian / 2.0;
  const Rotation yawRotation{0.0, std::sin(halfYaw), 0.0, std::cos(halfYaw)};
  const Rotation pitchRotation{std::sin(halfPitch), 0.0, 0.0, std::cos(halfPitch)};
  const Rotation rest = Product(Inverse(pitchRotation), Product(Inverse(yawRotation), r));
  return 2.0 * std::atan2(rest.z, rest.w) * kDegreesPerRadian;
}

// The angle as written: rounded to `decimals`, without trailing zeros ("45",
// "12.5", "-0.0001"), never "-0".  Fixed notation with the given decimals, as
// printf's "%.*f" writes it.
std::string Number(double degrees, int decimals)
{
  const double rounded = Rounded(degrees, decimals);
  if (rounded == 0.0)
    return "0";
  char text[400];
  const std::to_chars_result written =
    std::to_chars(text, text + sizeof text, rounded, std::chars_format::fixed, decimals);
  std::string number(text, written.ec == std::errc() ? written.ptr : text);
  if (number.find('.') != std::string::npos)
  {
    number.erase(number.find_last_not_of('0') + 1);
    if (number.back() == '.')
      number.pop_back();
  }
  return number;
}

// The three numbers of a text "{ pitch yaw roll }".
struct AngleText
{
  std::string pitch;
  std::string yaw;
  std::string roll;

  std::string Text() const { return "{ " + pitch + " " + yaw + " " + roll + " }"; }
  bool operator==(const AngleText& other) const
  {
    return pitch == other.pitch && yaw == other.yaw && roll == other.roll;
  }
};

// A number as the text reader reads it into a float: the longest prefix that
// forms a number, correctly rounded.  The numbers here are ones Number wrote.
float FloatOf(const std::string& number)
{
  float value = 0.0f;
  std::from_chars(number.data(), number.data() + number.size(), value);
  return value;
}

// The quaternion that the text reads back to (as Read(stream, Quaternion)
// reads it: three floats, then the rotation of those Euler angles).
Quaternion ReadBack(const AngleText& text)
{
  return Quaternion::CreateFromEuler(FloatOf(text.pitch), FloatOf(text.yaw), FloatOf(text.roll));
}

// A yaw or roll rounded and brought into (-180, 180], so that -180 and 180
// (the same turn) are written one way.
double RoundedTurn(double degrees, int decimals)
{
  return Wrapped(Rounded(degrees, decimals));
}

// The angles rounded as far as the float precision holds them:
//  - the pitch to four decimals;
//  - the yaw to the decimals its precision allows at that pitch (towards
//    +-90 the float quaternion tells yaw from roll ever more poorly, and a
//    yaw rounded finer would come back different each time);
//  - the roll to four decimals, recomputed for the rounded pitch and yaw so
//    that the rounding of the yaw costs next to nothing near +-90;
//  - within the band where the yaw could not even be kept in whole degrees,
//    pitch +-90 and yaw 0.
AngleText RoundedText(const Rotation& rotation, const EulerDegrees& angles)
{
  double pitch = Rounded(angles.pitch, kMostRoundedDecimals);
  double yaw = 0.0;
  const double yawDecimals = std::floor(std::log10(angles.cosPitch / kAngleNoiseDegrees));
  if (yawDecimals < 0.0 || std::fabs(pitch) >= 90.0)
    pitch = pitch > 0.0 ? 90.0 : -90.0;
  else
    yaw = RoundedTurn(angles.yaw,
                      static_cast<int>(std::min(yawDecimals, double(kMostRoundedDecimals))));
  const double roll = RoundedTurn(RollFor(rotation, pitch, yaw), kMostRoundedDecimals);
  return {Number(pitch, kMostRoundedDecimals), Number(yaw, kMostRoundedDecimals),
          Number(roll, kMostRoundedDecimals)};
}

bool SameBits(const Quaternion& a, const Quaternion& b)
{
  return std::memcmp(a.Data(), b.Data(), 4 * sizeof(float)) == 0;
}

// The shortest text that reads back to exactly this quaternion, or else the
// rounded angles.
AngleText CandidateText(const Quaternion& quaternion)
{
  const Rotation rotation = Normalised(quaternion);
  const EulerDegrees angles = AnglesOf(rotation);
  float tried[3] = {0.0f, 0.0f, 0.0f};
  double rounded[3] = {0.0, 0.0, 0.0};
  for (int decimals = 0; decimals <= kMostExactDecimals; ++decimals)
  {
    // Angles that round as before give the text of before, which did not
    // read back to the quaternion.
    const double now[3] = {Rounded(angles.pitch, decimals), RoundedTurn(angles.yaw, decimals),
                           RoundedTurn(angles.roll, decimals)};
    if (decimals > 0 && std::memcmp(now, rounded, sizeof now) == 0)
      continue;
    std::memcpy(rounded, now, sizeof now);
    AngleText text{Number(angles.pitch, decimals),
                   Number(RoundedTurn(angles.yaw, decimals), decimals),
                   Number(RoundedTurn(angles.roll, decimals), decimals)};
    // A candidate that reads as the same three floats as the one before
    // reads back to the same rotation, which did not match.
    const float read[3] = {FloatOf(text.pitch), FloatOf(text.yaw), FloatOf(text.roll)};
    if (decimals > 0 && std::memcmp(read, tried, sizeof read) == 0)
      continue;
    std::memcpy(tried, read, sizeof read);
    if (SameBits(Quaternion::CreateFromEuler(read[0], read[1], read[2]), quaternion))
      return text;
  }
  return RoundedText(rotation, angles);
}

bool Finite(const Quaternion& q)
{
  return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}
}

std::string StableEulerText(const Quaternion& rotation)
{
  if (!Finite(rotation))
  {
    Quaternion copy = rotation;
    const Vector3D angles = copy.GetEulerAngles();
    std::ostringstream text;
    text << "{ " << angles.x << " " << angles.y << " " << angles.z << " }";
    return text.str();
  }
  AngleText text = CandidateText(rotation);
  // The rotation the text was chosen for.
  Quaternion chosenFor = rotation;
  for (int round = 0; round < kMostSettleRounds; ++round)
  {
    // A text that reads back to the rotation it was chosen for would be
    // chosen again: the choice depends on the rotation alone.
    const Quaternion readBack = ReadBack(text);
    if (SameBits(readBack, chosenFor))
      break;
    AngleText again = CandidateText(readBack);
    if (again == text)
      break;
    text = std::move(again);
    chosenFor = readBack;
  }
  return text.Text();
}
}

#pragma once
#include <string>

#include "math/Quaternion.h"

namespace Math
{
// The data-file text "{ pitch yaw roll }" (Euler angles in degrees) of a
// rotation, chosen so that saving is stable: reading the text and writing
// the result again gives the same text.
//
// A quaternion is kept in floats, and floats and Euler angles do not map onto
// each other one to one, so writing the plain angles lets every save move
// the numbers a little (noise like 2.7e-08 instead of 0, or hundredths of a
// degree near a pitch of +-90, where yaw and roll blur into each other).
// The text is therefore chosen as follows:
//  - the angles are taken from the quaternion in double precision;
//  - the shortest text, with up to six decimals, that reads back to exactly
//    the same quaternion is taken, so that angles as typed ("45", "12.5")
//    stay as typed;
//  - failing that, the angles are rounded to the decimals that the float
//    precision supports at that pitch (four at most, fewer near +-90);
//    within 0.05 degrees of +-90 the pitch is written as +-90, the yaw as 0
//    and the roll takes the whole turn about the vertical;
//  - when reading that text back would give another text, the text is
//    settled by repeating the step on what it reads back to.
// A quaternion with a NaN or infinite component is written as its plain
// float angles, which do not read back.
std::string StableEulerText(const Quaternion& rotation);
}

#pragma once
// Every math value type and function in one include.
#include "math/Color.h"
#include "math/Frustum.h"
#include "math/MathCommon.h"
#include "math/MathText.h"
#include "math/Matrix4x4.h"
#include "math/Point2D.h"
#include "math/Point3D.h"
#include "math/Point4D.h"
#include "math/Quaternion.h"
#include "math/Vector2D.h"
#include "math/Vector3D.h"
#include "math/Vector4D.h"

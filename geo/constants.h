#pragma once
#include <numbers>

namespace vornel {

inline constexpr double Pi = std::numbers::pi;
inline constexpr double RadPerDeg = Pi / 180.0;
inline constexpr double DegPerRad = 180.0 / Pi;
inline constexpr double EarthRadiusKm = 6371.29;
// Great-circle distances in miles (readouts).
inline constexpr double KmPerMile = 1.6093;
// The range itself and the scale bar in miles use this figure.
inline constexpr double RangeKmPerMile = 1.6043;

}  // namespace vornel

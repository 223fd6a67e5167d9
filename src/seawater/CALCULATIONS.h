#pragma once
#include <array>

namespace kvr {

// Seawater quantities after UNESCO 1983 (PSS-78, EOS-80, Chen-Millero). Pressure P in dBar as
// logged, temperature T in degrees C (ITS-90), conductivity C in mS/cm; every formula works
// with the IPTS-68 temperature t = 1.00024 T.

// Practical salinity S.
double PracticalSalinity(double T, double P, double C);
// In-situ density minus 1000, kg/m3.
double DensityAnomaly(double T, double P, double S);
// Speed of sound, m/s; 0 when S <= 0.
double SoundSpeed(double T, double P, double S);

// Salinity, speed of sound and density anomaly of a LogRecord (speed, direction, pressure,
// temperature, conductivity, salinity, sound speed, density anomaly) from its pressure,
// temperature and conductivity. False at the first step whose result is not a finite number;
// the results not yet computed keep their previous values.
bool deriveQuantities(std::array<double, 8>& record);

// Salinity, speed of sound and density anomaly of LogRecord from its pressure, temperature
// and conductivity, when LogChannels has conductivity. A step whose result is not a finite
// number stops the rest and shows "Calculation Error" in status panel 0; the results not yet
// computed keep their previous values.
void ComputeDerivedQuantities();

}  // namespace kvr

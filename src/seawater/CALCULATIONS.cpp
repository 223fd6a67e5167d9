/*
 * Derives salinity, sound speed and density anomaly from a logged record. PracticalSalinity()
 * turns conductivity into salinity, and SoundSpeed() and DensityAnomaly() both take that salinity,
 * so deriveQuantities() calls them in that order and writes slots 5, 6 and 7 one at a time.
 * ComputeDerivedQuantities() runs this on the shared LogRecord and reports a failure on the status
 * bar.
 */
#include "seawater/CALCULATIONS.h"

#include <cmath>

#include "core/AppState.h"
#include "core/Host.h"

namespace kvr {

namespace {

constexpr double Ipts68PerIts90 = 1.00024;
// Conductivity of standard seawater at S 35, t 15, P 0.
constexpr double C3515 = 42.914;

// Every formula here takes its temperature through this conversion first.
double ipts68(double T) { return Ipts68PerIts90 * T; }

// S^1.5 with the square root taken as 0 for S <= 0.
double pow15(double S) { return S > 0 ? S * std::sqrt(S) : 0.0; }

}  // namespace

double PracticalSalinity(double T, double P, double C)
{
    const double t = ipts68(T);
    // Conductivity as a ratio to standard seawater; a value equal to C3515 gives R = 1.
    const double R = C / C3515;
    const double rt = 0.6766097 + t * (2.00564e-2 + t * (1.104259e-4 + t * (-6.9698e-7 + t * 1.0031e-9)));
    const double Rp = 1.0 + P * (2.070e-5 + P * (-6.370e-10 + P * 3.989e-15)) /
                                (1.0 + t * (3.426e-2 + t * 4.464e-4) + R * (4.215e-1 - 3.107e-3 * t));
    const double Rt = R / (Rp * rt);
    // For a non-positive Rt, X becomes 0 instead of the square root of a negative number, so the
    // polynomial is still evaluated.
    const double X = Rt > 0 ? std::sqrt(Rt) : 0.0;
    // The temperature correction dS is zero at t = 15, because dt is its factor.
    const double dt = t - 15.0;
    const double dS = dt / (1.0 + 0.0162 * dt) *
                      (0.0005 + X * (-0.0056 + X * (-0.0066 + X * (-0.0375 + X * (0.0636 + X * -0.0144)))));
    return 0.0080 + X * (-0.1692 + X * (25.3851 + X * (14.0941 + X * (-7.0261 + X * 2.7081)))) + dS;
}

double DensityAnomaly(double T, double P, double S)
{
    const double t = ipts68(T);
    // The logged pressure is divided by 10 before it enters the bulk-modulus terms.
    const double p = P / 10.0;  // bars
    const double S15 = pow15(S);

    // One-atmosphere density: pure water (SMOW) plus the salinity terms.
    const double rhoW =
        999.842594 + t * (6.793952e-2 + t * (-9.095290e-3 + t * (1.001685e-4 + t * (-1.120083e-6 + t * 6.536332e-9))));
    // Salinity enters through S, pow15(S) and S squared; with S = 0, rho0 equals the pure-water
    // value rhoW.
    const double rho0 = rhoW + S * (0.824493 + t * (-4.0899e-3 + t * (7.6438e-5 + t * (-8.2467e-7 + t * 5.3875e-9)))) +
                        S15 * (-5.72466e-3 + t * (1.0227e-4 + t * -1.6546e-6)) + 4.8314e-4 * S * S;

    // Secant bulk modulus K(S, t, p).
    const double Kw = 19652.21 + t * (148.4206 + t * (-2.327105 + t * (1.360477e-2 + t * -5.155288e-5)));
    const double Aw = 3.239908 + t * (1.43713e-3 + t * (1.16092e-4 + t * -5.77905e-7));
    const double Bw = 8.50935e-5 + t * (-6.12293e-6 + t * 5.2787e-8);
    const double K0 = Kw + S * (54.6746 + t * (-0.603459 + t * (1.09987e-2 + t * -6.1670e-5))) +
                      S15 * (7.944e-2 + t * (1.6483e-2 + t * -5.3009e-4));
    const double A = Aw + S * (2.2838e-3 + t * (-1.0981e-5 + t * -1.6078e-6)) + 1.91075e-4 * S15;
    const double B = Bw + S * (-9.9348e-7 + t * (2.0816e-8 + t * 9.1697e-10));
    // The modulus at pressure p is K0 plus a quadratic in p; at p = 0, K equals K0.
    const double K = K0 + p * (A + p * B);

    // Both divisions are guarded, and a zero divisor gives -1000 instead of a division by zero.
    if (K == 0.0) return -1000.0;
    const double compression = 1.0 - p / K;
    if (compression == 0.0) return -1000.0;
    return rho0 / compression - 1000.0;
}

double SoundSpeed(double T, double P, double S)
{
    if (S <= 0) return 0.0;
    const double t = ipts68(T);
    const double p = P / 10.0;  // bars

    const double Cw =
        (1402.388 + t * (5.03711 + t * (-5.80852e-2 + t * (3.3420e-4 + t * (-1.47800e-6 + t * 3.1464e-9))))) +
        p * ((0.153563 + t * (6.8982e-4 + t * (-8.1788e-6 + t * (1.3621e-7 + t * -6.1185e-10)))) +
             p * ((3.1260e-5 + t * (-1.7107e-6 + t * (2.5974e-8 + t * (-2.5335e-10 + t * 1.0405e-12)))) +
                  p * (-9.7729e-9 + t * (3.8504e-10 + t * -2.3643e-12))));
    const double A = (1.389 + t * (-1.262e-2 + t * (7.164e-5 + t * (2.006e-6 + t * -3.21e-8)))) +
                     p * ((9.4742e-5 + t * (-1.2580e-5 + t * (-6.4885e-8 + t * (1.0507e-8 + t * -2.0122e-10)))) +
                          p * ((-3.9064e-7 + t * (9.1041e-9 + t * (-1.6002e-10 + t * 7.988e-12))) +
                               p * (1.100e-10 + t * (6.649e-12 + t * -3.389e-13))));
    const double B = -1.922e-2 + t * -4.42e-5 + p * (7.3637e-5 + t * 1.7945e-7);
    const double D = 1.727e-3 + p * -7.9836e-6;
    // The salinity terms vanish when S is 0, and the S <= 0 case has already returned 0 above.
    return Cw + S * (A + S * D) + B * pow15(S);
}

bool deriveQuantities(std::array<double, 8>& r)
{
    // Record layout per the header: 2 pressure, 3 temperature, 4 conductivity.
    const double P = r[2];
    const double T = r[3];
    const double C = r[4];
    // C++ raises nothing on overflow or an invalid operation: a non-finite result is the failure.
    const double S = PracticalSalinity(T, P, C);
    // Each result is checked before it is stored and before the next step uses it, so a NaN
    // salinity never reaches SoundSpeed or DensityAnomaly's stored result.
    if (!std::isfinite(S)) return false;
    r[5] = S;
    const double U = SoundSpeed(T, P, S);
    if (!std::isfinite(U)) return false;
    r[6] = U;
    const double sigma = DensityAnomaly(T, P, S);
    if (!std::isfinite(sigma)) return false;
    r[7] = sigma;
    return true;
}

void ComputeDerivedQuantities()
{
    auto& s = state();
    // Nothing is done when channel 4 is not logged; otherwise the function returns as soon as the
    // derivation succeeds.
    if (!s.LogChannels[4] || deriveQuantities(s.LogRecord)) return;
    // Once is enough when a whole log of records fails the same way.
    const QString text = QStringLiteral("Calculation Error");
    // The status is set only when it differs, so a run of failing records does not repaint it each
    // time.
    if (host().status(0) != text) host().setStatus(0, text);
}

}  // namespace kvr

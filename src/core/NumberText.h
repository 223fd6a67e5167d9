#pragma once
#include <QByteArrayView>
#include <optional>

namespace kvr {

// A value text as a number: blanks around it ignored, "." as the decimal point, one optional
// leading "+" or "-"; nullopt when the text is not a finite number. Correctly rounded, so a
// text such as "12.470" gives the double nearest to 12.47 and nothing else.
std::optional<double> numberFromText(QByteArrayView text);

}  // namespace kvr

#pragma once

// GoogleTest's printers for Qt values, so that a failed comparison reads as text ("Zaloguj się")
// rather than as the bytes of the object. The widget tests include this in every source file
// (tests/CMakeLists.txt), so each comparison of a Qt value prints the same way.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <QStringList>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

// So that a QString can follow a check as its message: EXPECT_TRUE(...) << label->text().
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
  return out << text.toStdString();
}

inline void PrintTo(const QStringList& texts, std::ostream* out) {
  *out << '[';
  for (qsizetype i = 0; i < texts.size(); ++i) {
    if (i > 0) *out << ", ";
    PrintTo(texts[i], out);
  }
  *out << ']';
}

inline void PrintTo(const QSize& size, std::ostream* out) {
  *out << "QSize(" << size.width() << " x " << size.height() << ')';
}

inline void PrintTo(const QPoint& point, std::ostream* out) {
  *out << "QPoint(" << point.x() << ", " << point.y() << ')';
}

inline void PrintTo(const QRect& rect, std::ostream* out) {
  *out << "QRect(" << rect.x() << ", " << rect.y() << ", " << rect.width() << " x "
       << rect.height() << ')';
}

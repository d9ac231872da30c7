#pragma once
// The looks the windows take: data only (colours and fonts), so that logic can hold them; the
// window side puts them on controls (ApplyStyle, UInterfaceHelpers).

#include <QColor>
#include <QFont>

// A named look shared by several controls. Only the values named in AssignedValues are applied.
enum TcxStyleValue : quint8 { svColor = 0x1, svFont = 0x2, svTextColor = 0x4 };

struct TcxStyle {
  QColor Color;     // background
  QFont Font;       // name, pixel height, bold/italic/underline/strike-out, pitch, quality
  QColor FontColor; // colour of the font
  QColor TextColor; // colour of the text; wins over FontColor where both are assigned
  quint8 AssignedValues = 0;
};

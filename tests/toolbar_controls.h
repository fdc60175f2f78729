#pragma once
// The DX toolbar's controls, found by their names as a user's script would.
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtGlobal>

#include "dx/toolbar.h"

namespace vornel::test {

template <class W>
W* ToolbarControl(const Toolbar& tb, const char* name) {
  W* w = tb.findChild<W*>(QString::fromLatin1(name));
  if (!w) qFatal("the toolbar has no %s", name);
  return w;
}
inline QComboBox* PrefixBox(const Toolbar& tb) { return ToolbarControl<QComboBox>(tb, "cbopfx"); }
inline QLineEdit* LocatorBox(const Toolbar& tb) { return ToolbarControl<QLineEdit>(tb, "txtLoc"); }
inline QPushButton* KeepLineButton(const Toolbar& tb) { return ToolbarControl<QPushButton>(tb, "cmdKeepline"); }
inline QCheckBox* LongPathBox(const Toolbar& tb) { return ToolbarControl<QCheckBox>(tb, "chkLongPath"); }
inline ClosePicture* ClosePictureOf(const Toolbar& tb) { return ToolbarControl<ClosePicture>(tb, "Picture1"); }
inline QLabel* CaptionOf(const Toolbar& tb) { return ToolbarControl<QLabel>(tb, "Label1"); }
inline QFrame* FrameOf(const Toolbar& tb) { return ToolbarControl<QFrame>(tb, "fraDxpos"); }

}  // namespace vornel::test

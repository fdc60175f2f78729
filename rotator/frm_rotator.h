#pragma once
// frmRotator: the rotator's settings, "&Rotator..." of "&Map": whether a
// rotator is in use, its Hamlib model, and its device or rotctld's address.
#include <QDialog>

#include "rotator/rotator_settings.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QDialogButtonBox;

namespace vornel {

class frmRotator : public QDialog {
  Q_OBJECT
 public:
  explicit frmRotator(const RotatorSettings& settings, QWidget* parent = nullptr);

  // What the controls say; valid once the box was accepted.
  RotatorSettings Settings() const { return settings_; }

  QCheckBox* chkUse = nullptr;
  QComboBox* cboModel = nullptr;
  QLineEdit* txtPort = nullptr;
  QLabel* lblProblem = nullptr;
  QDialogButtonBox* buttons = nullptr;

  void accept() override;

 private:
  void UpdateAvailability();

  RotatorSettings settings_;
};

}  // namespace vornel

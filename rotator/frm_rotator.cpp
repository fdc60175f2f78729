#include "rotator/frm_rotator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "rotator/rotator_client.h"

namespace vornel {

frmRotator::frmRotator(const RotatorSettings& settings, QWidget* parent) : QDialog(parent), settings_(settings) {
  setWindowTitle("Rotator");
  chkUse = new QCheckBox("&Use a rotator to turn the antenna", this);
  chkUse->setChecked(settings.InUse);

  cboModel = new QComboBox(this);
  for (const RotatorModel& m : RotatorModels()) {
    const QString text = QString("%1 %2 (%3)").arg(QString::fromStdString(m.Maker), QString::fromStdString(m.Name))
                             .arg(m.Model);
    cboModel->addItem(text.trimmed(), m.Model);
  }
  int index = cboModel->findData(settings.Address.Model);
  if (index < 0) {  // a model this Hamlib does not list: kept as it is
    cboModel->addItem(QString("Model %1").arg(settings.Address.Model), settings.Address.Model);
    index = cboModel->count() - 1;
  }
  cboModel->setCurrentIndex(index);

  txtPort = new QLineEdit(QString::fromStdString(settings.Address.Port), this);
  txtPort->setPlaceholderText("localhost:4533, /dev/ttyUSB0");
  txtPort->setToolTip("rotctld: HOST:PORT. A rotator on a serial port: its device.");

  lblProblem = new QLabel(this);
  lblProblem->setWordWrap(true);
  lblProblem->setStyleSheet("color: #b00000");
  lblProblem->hide();

  auto* form = new QFormLayout;
  form->addRow("&Model:", cboModel);
  form->addRow("&Device or address:", txtPort);

  buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &frmRotator::accept);
  connect(buttons, &QDialogButtonBox::rejected, this, &frmRotator::reject);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(chkUse);
  layout->addLayout(form);
  layout->addWidget(lblProblem);
  layout->addWidget(buttons);

  connect(chkUse, &QCheckBox::toggled, this, &frmRotator::UpdateAvailability);
  UpdateAvailability();
}

void frmRotator::UpdateAvailability() {
  cboModel->setEnabled(chkUse->isChecked());
  txtPort->setEnabled(chkUse->isChecked());
}

void frmRotator::accept() {
  const int model = cboModel->currentData().toInt();
  const QString port = txtPort->text().trimmed();
  RotatorSettings chosen = settings_;
  chosen.InUse = chkUse->isChecked();
  // The address as the settings file and the command line take it.
  std::string text = std::to_string(model);
  if (!port.isEmpty()) text += ':' + port.toStdString();
  const Expected<RotatorAddress> address = ParseRotatorAddress(text);
  std::string problem = address ? std::string() : address.message();
  if (address && model == kRotatorModelNetwork && !ParseRotatorAddress(port.toStdString()))
    problem = "rotctld's address is HOST:PORT, such as localhost:4533";
  if (!problem.empty()) {
    if (chosen.InUse) {
      lblProblem->setText(QString::fromStdString(problem));
      lblProblem->show();
      txtPort->setFocus();
      return;
    }
  } else {
    chosen.Address = *address;
  }
  settings_ = chosen;
  QDialog::accept();
}

}  // namespace vornel

#pragma once
// The beam-heading list in a window: every country's short and long path
// from home, sortable by any column, filtered by what is typed (prefix or
// country), copied as tab-separated text and printed as a table.
#include <QDialog>
#include <QSortFilterProxyModel>
#include <functional>
#include <memory>
#include <vector>

#include "dx/headings.h"

class QLabel;
class QLineEdit;
class QPrinter;
class QPushButton;
class QStandardItemModel;
class QTableView;

namespace vornel {

// Keeps the rows whose prefix or country holds the filter text, letter case
// aside.
class HeadingFilter : public QSortFilterProxyModel {
  Q_OBJECT
 public:
  using QSortFilterProxyModel::QSortFilterProxyModel;
  void SetText(const QString& text);

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override;

 private:
  QString text_;
};

class HeadingListDialog : public QDialog {
  Q_OBJECT
 public:
  enum Column { Prefix, Country, Lat, Lon, ShortDist, ShortDeg, LongDist, LongDeg, ColumnCount };

  // `openPrinter` gives the print device (the window's page path); null
  // or an empty answer prints nothing.
  HeadingListDialog(QWidget* parent, std::function<std::unique_ptr<QPrinter>()> openPrinter);

  // Fills the list; `from` names home for the title and the printout. The
  // rows keep their order until a column is chosen for sorting.
  void SetRows(const std::vector<HeadingRow>& rows, const DxHome& home, const QString& from);

  // The rows as shown (filtered and sorted): the selected ones, or all
  // when none is selected, under a header line, tab-separated.
  QString CopyText() const;
  // The rows as shown as an HTML table, as they are printed.
  QString PrintHtml() const;
  // Copies CopyText() to the clipboard.
  void Copy();
  // Prints the rows as shown on the device `openPrinter` gives; false when
  // nothing was printed.
  bool Print();

  QTableView* Table() const { return table_; }
  QLineEdit* Filter() const { return filter_; }
  int ShownRows() const;

 private:
  QStringList Header() const;
  QList<int> RowsToTake(bool selectedOnly) const;

  std::function<std::unique_ptr<QPrinter>()> openPrinter_;
  QStandardItemModel* model_ = nullptr;
  HeadingFilter* proxy_ = nullptr;
  QTableView* table_ = nullptr;
  QLineEdit* filter_ = nullptr;
  QLabel* count_ = nullptr;
  QString from_;
  bool km_ = true;
};

}  // namespace vornel

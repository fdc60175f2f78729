#include "dx/heading_list.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTextDocument>
#include <QVBoxLayout>

#include "geo/numbers.h"

namespace vornel {

namespace {

// What a column sorts by: the number, not the text shown.
constexpr int kSortRole = Qt::UserRole + 1;

QStandardItem* Item(const QString& text, const QVariant& sortKey, bool number) {
  auto* item = new QStandardItem(text);
  item->setData(sortKey, kSortRole);
  item->setEditable(false);
  if (number) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

void HeadingFilter::SetText(const QString& text) {
  text_ = text.trimmed();
  invalidateFilter();
}

bool HeadingFilter::filterAcceptsRow(int row, const QModelIndex& parent) const {
  if (text_.isEmpty()) return true;
  for (int column : {HeadingListDialog::Prefix, HeadingListDialog::Country}) {
    const QString text = sourceModel()->index(row, column, parent).data().toString();
    if (text.contains(text_, Qt::CaseInsensitive)) return true;
  }
  return false;
}

HeadingListDialog::HeadingListDialog(QWidget* parent, std::function<std::unique_ptr<QPrinter>()> openPrinter)
    : QDialog(parent), openPrinter_(std::move(openPrinter)) {
  setWindowTitle(QStringLiteral("Beam headings"));
  model_ = new QStandardItemModel(0, ColumnCount, this);
  proxy_ = new HeadingFilter(this);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(kSortRole);

  filter_ = new QLineEdit(this);
  filter_->setPlaceholderText(QStringLiteral("Prefix or country"));
  filter_->setClearButtonEnabled(true);
  auto* filterLabel = new QLabel(QStringLiteral("&Filter:"), this);
  filterLabel->setBuddy(filter_);
  count_ = new QLabel(this);

  table_ = new QTableView(this);
  table_->setModel(proxy_);
  table_->setSortingEnabled(true);
  table_->sortByColumn(-1, Qt::AscendingOrder);  // the rows' own order first
  table_->setSelectionBehavior(QAbstractItemView::SelectRows);
  table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  table_->verticalHeader()->hide();
  table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 4);
  table_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  table_->horizontalHeader()->setSectionResizeMode(Country, QHeaderView::Stretch);
  table_->setAlternatingRowColors(true);

  auto* copy = new QPushButton(QStringLiteral("&Copy"), this);
  auto* print = new QPushButton(QStringLiteral("&Print..."), this);
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  copy->setAutoDefault(false);
  print->setAutoDefault(false);
  close->setAutoDefault(false);
  auto* copyAction = new QAction(this);
  copyAction->setShortcut(QKeySequence::Copy);
  addAction(copyAction);

  auto* top = new QHBoxLayout;
  top->addWidget(filterLabel);
  top->addWidget(filter_, 1);
  top->addWidget(count_);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(copy);
  buttons->addWidget(print);
  buttons->addStretch(1);
  buttons->addWidget(close);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(table_, 1);
  layout->addLayout(buttons);

  connect(filter_, &QLineEdit::textChanged, this, [this](const QString& text) {
    proxy_->SetText(text);
    count_->setText(QStringLiteral("%1 of %2").arg(ShownRows()).arg(model_->rowCount()));
  });
  connect(copy, &QPushButton::clicked, this, &HeadingListDialog::Copy);
  connect(copyAction, &QAction::triggered, this, &HeadingListDialog::Copy);
  connect(print, &QPushButton::clicked, this, &HeadingListDialog::Print);
  connect(close, &QPushButton::clicked, this, &QDialog::close);
  resize(760, 560);
}

void HeadingListDialog::SetRows(const std::vector<HeadingRow>& rows, const DxHome& home, const QString& from) {
  km_ = home.inKm;
  from_ = from;
  setWindowTitle(from.isEmpty() ? QStringLiteral("Beam headings") : QStringLiteral("Beam headings from ") + from);
  model_->setRowCount(0);
  model_->setHorizontalHeaderLabels(Header());
  for (const HeadingRow& r : rows) {
    const long shortDist = RowDistance(home, r.paths.shortPath.distanceKm);
    const long longDist = RowDistance(home, r.paths.longPath.distanceKm);
    const long shortDeg = WholeBearing(r.paths.shortPath.bearingDeg);
    const long longDeg = WholeBearing(r.paths.longPath.bearingDeg);
    model_->appendRow({
        Item(QString::fromStdString(r.prefix), QString::fromStdString(r.prefix), false),
        Item(QString::fromStdString(r.country), QString::fromStdString(r.country), false),
        Item(QString::fromStdString(LatitudeText(r.lat)), r.lat, true),
        Item(QString::fromStdString(LongitudeText(r.lon)), r.lon, true),
        Item(QString::number(shortDist), r.paths.shortPath.distanceKm, true),
        Item(QString::number(shortDeg), r.paths.shortPath.bearingDeg, true),
        Item(QString::number(longDist), r.paths.longPath.distanceKm, true),
        Item(QString::number(longDeg), r.paths.longPath.bearingDeg, true),
    });
  }
  count_->setText(QStringLiteral("%1 of %2").arg(ShownRows()).arg(model_->rowCount()));
}

int HeadingListDialog::ShownRows() const { return proxy_->rowCount(); }

QStringList HeadingListDialog::Header() const {
  const QString unit = km_ ? QStringLiteral("km") : QStringLiteral("mi");
  return {QStringLiteral("Prefix"),          QStringLiteral("Country"),
          QStringLiteral("Latitude"),        QStringLiteral("Longitude"),
          QStringLiteral("Short ") + unit,   QStringLiteral("Short \u00B0"),
          QStringLiteral("Long ") + unit,    QStringLiteral("Long \u00B0")};
}

QList<int> HeadingListDialog::RowsToTake(bool selectedOnly) const {
  QList<int> rows;
  if (selectedOnly && table_->selectionModel()) {
    for (const QModelIndex& i : table_->selectionModel()->selectedRows()) rows << i.row();
    std::sort(rows.begin(), rows.end());
  }
  if (rows.isEmpty())
    for (int r = 0; r < proxy_->rowCount(); ++r) rows << r;
  return rows;
}

QString HeadingListDialog::CopyText() const {
  QString out = Header().join('\t') + '\n';
  for (int r : RowsToTake(true)) {
    QStringList cells;
    for (int c = 0; c < ColumnCount; ++c) cells << proxy_->index(r, c).data().toString();
    out += cells.join('\t') + '\n';
  }
  return out;
}

QString HeadingListDialog::PrintHtml() const {
  QString html = QStringLiteral("<html><body><h3>%1</h3><table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">")
                     .arg(windowTitle().toHtmlEscaped());
  html += QStringLiteral("<thead><tr>");
  for (const QString& h : Header()) html += QStringLiteral("<th>") + h.toHtmlEscaped() + QStringLiteral("</th>");
  html += QStringLiteral("</tr></thead>");
  for (int r : RowsToTake(false)) {
    html += QStringLiteral("<tr>");
    for (int c = 0; c < ColumnCount; ++c) {
      const bool number = c >= Lat;
      html += (number ? QStringLiteral("<td align=\"right\">") : QStringLiteral("<td>")) +
              proxy_->index(r, c).data().toString().toHtmlEscaped() + QStringLiteral("</td>");
    }
    html += QStringLiteral("</tr>");
  }
  return html + QStringLiteral("</table></body></html>");
}

void HeadingListDialog::Copy() { QApplication::clipboard()->setText(CopyText()); }

bool HeadingListDialog::Print() {
  if (!openPrinter_) return false;
  std::unique_ptr<QPrinter> printer = openPrinter_();
  if (!printer) return false;
  QTextDocument doc;
  QFont font = doc.defaultFont();
  font.setPointSizeF(8);
  doc.setDefaultFont(font);
  doc.setHtml(PrintHtml());
  doc.print(printer.get());
  return true;
}

}  // namespace vornel

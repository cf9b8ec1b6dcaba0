#include "examdata/datascreen.h"

#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>

#include "core/uihooks.h"

void PlaceDataScreen(QWidget* screen, int width) {
  const QScreen* display = QGuiApplication::primaryScreen();
  const int height = display ? display->geometry().height() - 70 : 675;
  screen->setGeometry(2, 24, width, height);
}

void RefuseUnstorableText(const std::string& where) {
  ui::MessageBox(where + "저장할 수 없는 글자가 있습니다 (한글 완성형 코드에 없는 글자).\n\n보관하지 않았습니다.", "알림",
                 ui::kFlagWarning);
}

void CommitOpenEditor(QTableWidget* grid) {
  const QModelIndex index = grid->currentIndex();
  if (QWidget* editor = grid->indexWidget(index)) grid->itemDelegate()->setModelData(editor, grid->model(), index);
}

void SetUpDataGrid(QTableWidget* grid, int rows, const std::vector<GridColumn>& columns, int rowHeight) {
  grid->setUpdatesEnabled(false);
  grid->setWordWrap(false);
  grid->setSelectionMode(QAbstractItemView::SingleSelection);
  grid->setTabKeyNavigation(true);
  const QFont cellFont("NanumGothic", 10);
  grid->setFont(cellFont);
  grid->verticalHeader()->setDefaultSectionSize(rowHeight);
  grid->horizontalHeader()->setFixedHeight(rowHeight);  // the header row is a row of the grid too
  grid->verticalHeader()->hide();
  grid->clear();
  grid->setRowCount(rows);
  grid->setColumnCount(static_cast<int>(columns.size()));
  QFont headerFont = cellFont;
  headerFont.setBold(false);
  grid->horizontalHeader()->setFont(headerFont);
  grid->horizontalHeader()->setHighlightSections(false);  // the header never turns bold
  for (int c = 0; c < static_cast<int>(columns.size()); ++c) {
    auto* h = new QTableWidgetItem(columns[c].header);
    if (columns[c].headerColor.isValid()) h->setForeground(columns[c].headerColor);
    grid->setHorizontalHeaderItem(c, h);
    grid->setColumnWidth(c, columns[c].width);
  }
  grid->setUpdatesEnabled(true);
}

// The least a window-ready figure can be: a Qt main window of the programs'
// size with the same kinds of widgets, and nothing read. tools/windowready.sh
// times it beside the real programs under the same X server.
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStatusBar>
#include <QTableView>
#include <QToolBar>
#include <QTreeView>

int main(int argc, char* argv[]) {
  QApplication app(argc, argv);
  QMainWindow window;
  window.setWindowTitle(QStringLiteral("Qt floor"));
  for (const char* title : {"&File", "&View", "&Help"})
    window.menuBar()->addMenu(QString::fromLatin1(title));
  window.addToolBar(QStringLiteral("Tools"))->addAction(QStringLiteral("Start"));

  QStandardItemModel rows(20, 6);
  auto* splitter = new QSplitter;
  auto* left = new QSplitter(Qt::Vertical);
  left->addWidget(new QCalendarWidget);
  auto* tree = new QTreeView;
  tree->setModel(&rows);
  left->addWidget(tree);
  splitter->addWidget(left);
  auto* table = new QTableView;
  table->setModel(&rows);
  splitter->addWidget(table);
  window.setCentralWidget(splitter);
  for (int i = 0; i < 3; ++i) window.statusBar()->addWidget(new QLabel(QStringLiteral("Panel")));

  window.resize(argc > 2 ? QString::fromLocal8Bit(argv[1]).toInt() : 715,
                argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 607);
  window.show();
  return app.exec();
}

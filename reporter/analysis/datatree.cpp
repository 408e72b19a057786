/*
 * Builds the data tree from DisplayLog in its "Custom" order. Build walks the view's records and,
 * for each one, adds a node at every level from the one where a new group begins down to the
 * deepest level, hanging each node under the node last added one level up. Nodes sit in a flat
 * vector indexed by id, and each keeps its parent, its children and its row under the parent. The
 * QAbstractItemModel overrides answer by looking these up, with the node number carried as the
 * model index's internal id. LevelKey and PathKeys turn a node back into the key values of its
 * group.
 */
#include "datatree.h"

#include <QDate>
#include <QLocale>
#include <algorithm>

#include "data/logtables.h"

namespace ravell {

namespace {

// Level 1 is the first field of the "Custom" order. Level 0, or a level past the end of the list,
// gives -1. Example: with fields [Project, Name, …], level 2 gives the index of "Name".
int KeyField(const RecordTable& table, int level) {
  const QStringList fields = table.OrderFields(kCustom);
  return level >= 1 && level <= fields.size() ? table.FieldIndex(fields[level - 1]) : -1;
}

bool IsMonth(const RecordTable& table, int field) {
  return field >= 0 && table.fields()[field].name == QLatin1String("Month");
}

// Month values show as names, and a null month is passed to MonthToName as 0. Dates are Julian day
// numbers shown in the locale's short format. Build passes one locale in, so the default argument
// is not built once per node.
QString FieldText(const RecordTable& table, int record, int field,
                  const QLocale& locale = QLocale()) {
  if (IsMonth(table, field)) {
    return MonthToName(table.IsNull(record, field) ? 0
                                                   : static_cast<int>(table.Int(record, field)));
  }
  // Dates as the grids show them, without a locale made for each.
  if (table.fields()[field].type == FieldType::kDate && !table.IsNull(record, field))
    return locale.toString(QDate::fromJulianDay(table.Int(record, field)), QLocale::ShortFormat);
  return table.DisplayText(record, field);
}

}  // namespace

// The reverse of FieldText for month levels: the month name goes back to its number. Every other
// level keys by the node text as it stands.
QVariant LevelKey(const RecordTable& display_log, int level, const QString& text) {
  return IsMonth(display_log, KeyField(display_log, level)) ? NameToMonth(text) : text;
}

DataTreeModel::DataTreeModel(QObject* parent) : QAbstractItemModel(parent) {}

// The id is the vector size before the push, so ids follow the order of adding. A parentless node
// keeps level 0 and row 0. A child gets its parent's level + 1 and, as its row, its place in the
// parent's children list.
int DataTreeModel::AddNode(int parent, QString text, QVariant key) {
  const int id = static_cast<int>(nodes_.size());
  Node node;
  node.text = std::move(text);
  node.key = std::move(key);
  node.parent = parent;
  if (parent >= 0) {
    Node& up = nodes_[static_cast<size_t>(parent)];
    node.level = up.level + 1;
    node.row = static_cast<int>(up.children.size());
    up.children.push_back(id);
  }
  nodes_.push_back(std::move(node));
  return id;
}

// An empty DisplayLog leaves no nodes at all, not even a root, so rowCount reports 0 rows at the
// top. beginResetModel and endResetModel make attached views drop their old indexes.
void DataTreeModel::Build(RecordTable& display_log, int levels, const QString& root_text) {
  beginResetModel();
  nodes_.clear();
  display_log.SetOrder(kCustom);
  display_log.First();
  if (!display_log.Eof()) {
    const QStringList key_fields = display_log.OrderFields(kCustom);
    std::vector<int> fields;
    for (const QString& name : key_fields) fields.push_back(display_log.FieldIndex(name));
    // Example: 5 levels and 5 key fields give deepest 4, that is, four levels under the root. With
    // levels 3, only two key fields are used.
    const int deepest = std::min<int>(levels - 1, static_cast<int>(fields.size()));
    // The last node added at each level, with the root at index 0. It is the parent of the next
    // node one level deeper.
    std::vector<int> current(static_cast<size_t>(deepest) + 1, 0);
    current[0] = AddNode(-1, root_text, QVariant());
    const std::vector<int>& view = display_log.ViewRecords();
    // The first level whose group begins at each record; every deeper one
    // begins there too.
    const std::vector<int>& starts = display_log.GroupStartLevels();
    // Counted first: growing a vector of tens of thousands of nodes moves each many times.
    size_t count = 1;
    // Each record adds deepest - start + 1 nodes, or none when its group starts below the deepest
    // level. Example: deepest 4, start 2 gives 3 nodes.
    for (const int start : starts) count += static_cast<size_t>(std::max(0, deepest - start + 1));
    nodes_.reserve(count);
    const QLocale locale;
    for (size_t i = 0; i < view.size(); ++i) {
      const int record = view[i];
      // Levels above starts[i] continue the previous record's groups, so current[level - 1]
      // already holds the parent. Example: start 3 reuses current[1] and current[2] and replaces
      // current[3] and current[4].
      for (int level = starts[i]; level <= deepest; ++level) {
        const int field = fields[static_cast<size_t>(level) - 1];
        current[static_cast<size_t>(level)] = AddNode(current[static_cast<size_t>(level) - 1],
                                                      FieldText(display_log, record, field, locale),
                                                      display_log.RecordValue(record, field));
      }
    }
    display_log.First();
  }
  endResetModel();
}

QStringList DataTreeModel::PathTexts(int node) const {
  QStringList texts;
  for (; node >= 0; node = Parent(node)) texts.prepend(Text(node));
  return texts;
}

// Stops before node 0, so the root's empty key is never part of the path.
QVariantList DataTreeModel::PathKeys(int node) const {
  QVariantList keys;
  for (; node > 0; node = Parent(node)) keys.prepend(nodes_[static_cast<size_t>(node)].key);
  return keys;
}

// The row comes from the node itself; the internal id is the node number, which NodeOf reads back.
QModelIndex DataTreeModel::IndexOf(int node) const {
  if (node < 0 || node >= node_count()) return QModelIndex();
  return createIndex(nodes_[static_cast<size_t>(node)].row, 0, quintptr(node));
}

int DataTreeModel::NodeOf(const QModelIndex& index) {
  return index.isValid() ? static_cast<int>(index.internalId()) : -1;
}

// The top level holds only the root, at row 0. Any deeper row indexes into the parent's children
// list, and a row past its end gives an invalid index.
QModelIndex DataTreeModel::index(int row, int column, const QModelIndex& parent) const {
  if (column != 0 || row < 0) return QModelIndex();
  if (!parent.isValid()) return row == 0 && !nodes_.empty() ? IndexOf(0) : QModelIndex();
  const std::vector<int>& children = Children(NodeOf(parent));
  return row < static_cast<int>(children.size()) ? IndexOf(children[static_cast<size_t>(row)])
                                                 : QModelIndex();
}

// The root's parent is -1, which IndexOf turns into an invalid index, the model's top level.
QModelIndex DataTreeModel::parent(const QModelIndex& child) const {
  const int node = NodeOf(child);
  return node < 0 ? QModelIndex() : IndexOf(Parent(node));
}

// One row at the top when a root exists. A non-zero column has no children.
int DataTreeModel::rowCount(const QModelIndex& parent) const {
  if (!parent.isValid()) return nodes_.empty() ? 0 : 1;
  if (parent.column() != 0) return 0;
  return static_cast<int>(Children(NodeOf(parent)).size());
}

int DataTreeModel::columnCount(const QModelIndex&) const { return 1; }

// Only the display and accessible-text roles carry the node text; every other role is empty.
QVariant DataTreeModel::data(const QModelIndex& index, int role) const {
  const int node = NodeOf(index);
  if (node < 0 || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole)) return QVariant();
  return Text(node);
}

}  // namespace ravell

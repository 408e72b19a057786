/*
 * Holds the to-do tree as owned nodes: each node owns its children through unique pointers and
 * points back to its parent, and the tree owns the top level. Every change emits Changed, and a
 * lost selection emits SelectionChanged after it, so a view rebuilds before it reselects. Lookups
 * and Compose walk the nodes in depth-first order from Nodes. Load rebuilds the whole tree from
 * indented lines, placing each line relative to the one before it. The selection is a raw pointer
 * into the tree, reset by Delete, Clear and Load when its node goes.
 */
#include "todotree.h"

#include <algorithm>

#include "common/textcodec.h"

namespace ravell {
namespace {

// Pre-order: a node comes before its children, so the order matches Compose's lines and a
// project's line always precedes its tasks.
void Collect(const std::vector<std::unique_ptr<ToDoNode>>& nodes, std::vector<ToDoNode*>* out) {
  for (const auto& node : nodes) {
    out->push_back(node.get());
    Collect(node->children, out);
  }
}

void SortLevel(std::vector<std::unique_ptr<ToDoNode>>* nodes) {
  // stable_sort keeps nodes that compare equal in their former order, so sorting a second time
  // changes nothing.
  std::stable_sort(nodes->begin(), nodes->end(), [](const auto& a, const auto& b) {
    return QString::localeAwareCompare(a->text, b->text) < 0;
  });
  for (auto& node : *nodes) SortLevel(&node->children);
}

bool Contains(const ToDoNode* ancestor, const ToDoNode* node) {
  // Walks up from the node, so it also holds when the node is the ancestor itself; a null node
  // gives false.
  for (; node; node = node->parent) {
    if (node == ancestor) return true;
  }
  return false;
}

}  // namespace

int ToDoNode::Level() const {
  int level = 0;
  for (const ToDoNode* p = parent; p; p = p->parent) ++level;
  return level;
}

QString ToDoNode::ProjectText() const {
  const ToDoNode* top = this;
  while (top->parent) top = top->parent;
  return top->text;
}

ToDoTree::ToDoTree(QObject* parent) : QObject(parent) {}
ToDoTree::~ToDoTree() = default;

// The vector that owns the node: Delete erases from it and Load appends to it.
std::vector<std::unique_ptr<ToDoNode>>& ToDoTree::SiblingsOf(ToDoNode* node) {
  return node->parent ? node->parent->children : roots_;
}

void ToDoTree::Clear() {
  roots_.clear();
  // Changed comes first so a view rebuilds from the empty tree before it hears of the selection;
  // SelectionChanged follows only if something was selected.
  const bool had_selection = selected_ != nullptr;
  selected_ = nullptr;
  emit Changed();
  if (had_selection) emit SelectionChanged();
}

ToDoNode* ToDoTree::AddTopLevel(const QString& text, int image) {
  auto node = std::make_unique<ToDoNode>();
  node->text = text;
  node->image = image;
  roots_.push_back(std::move(node));
  emit Changed();
  return roots_.back().get();
}

ToDoNode* ToDoTree::AddChild(ToDoNode* parent, const QString& text, int image) {
  auto node = std::make_unique<ToDoNode>();
  node->text = text;
  node->image = image;
  node->parent = parent;
  parent->children.push_back(std::move(node));
  emit Changed();
  return parent->children.back().get();
}

void ToDoTree::Delete(ToDoNode* node) {
  // Checked before the erase: once the subtree is destroyed, selected_ could point at freed memory
  // that Contains could no longer walk.
  const bool selection_gone = Contains(node, selected_);
  if (selection_gone) selected_ = nullptr;
  auto& siblings = SiblingsOf(node);
  // The node must be one of this tree's own, or find_if yields end, which erase cannot take.
  siblings.erase(std::find_if(siblings.begin(), siblings.end(),
                              [node](const auto& sibling) { return sibling.get() == node; }));
  emit Changed();
  if (selection_gone) emit SelectionChanged();
}

void ToDoTree::SetText(ToDoNode* node, const QString& text) {
  node->text = text;
  emit Changed();
}

void ToDoTree::SetImage(ToDoNode* node, int image) {
  // No signal when the image stays the same.
  if (node->image == image) return;
  node->image = image;
  emit Changed();
}

ToDoNode* ToDoTree::FindNode(const QString& text) const {
  for (ToDoNode* node : Nodes()) {
    if (node->text == text) return node;
  }
  return nullptr;
}

ToDoNode* ToDoTree::FindTopLevel(const QString& text) const {
  for (const auto& node : roots_) {
    if (node->text == text) return node.get();
  }
  return nullptr;
}

ToDoNode* ToDoTree::FindChild(const ToDoNode* parent, const QString& text) {
  for (const auto& node : parent->children) {
    if (node->text == text) return node.get();
  }
  return nullptr;
}

QStringList ToDoTree::ChildTexts(const QString& text) const {
  QStringList texts;
  if (const ToDoNode* node = FindNode(text)) {
    for (const auto& child : node->children) texts << child->text;
  }
  return texts;
}

std::vector<ToDoNode*> ToDoTree::Nodes() const {
  std::vector<ToDoNode*> nodes;
  Collect(roots_, &nodes);
  return nodes;
}

bool ToDoTree::Holds(const ToDoNode* node) const {
  const std::vector<ToDoNode*> nodes = Nodes();
  // Compares pointers, not texts, and walks the whole tree on each call.
  return std::find(nodes.begin(), nodes.end(), node) != nodes.end();
}

void ToDoTree::Sort() {
  SortLevel(&roots_);
  emit Changed();
}

void ToDoTree::SetLoadedImages() {
  // Any other image, such as kNotesProjectImage, is replaced by one of the two plain ones.
  for (ToDoNode* node : Nodes()) node->image = node->is_top_level() ? kProjectImage : kTaskImage;
  emit Changed();
}

void ToDoTree::Select(ToDoNode* node) {
  if (node == selected_) return;
  selected_ = node;
  emit SelectionChanged();
}

ToDoNode* ToDoTree::SelectedTask() const {
  // The selection is split by level: a top-level node counts only as a project, any deeper node
  // only as a task.
  return selected_ && !selected_->is_top_level() ? selected_ : nullptr;
}

ToDoNode* ToDoTree::SelectedProject() const {
  return selected_ && selected_->is_top_level() ? selected_ : nullptr;
}

void ToDoTree::SetAllExpanded(bool expanded) {
  for (ToDoNode* node : Nodes()) node->expanded = expanded;
  emit ExpansionChanged();
}

QByteArray ToDoTree::Compose() const {
  QByteArray out;
  for (const ToDoNode* node : Nodes()) {
    // A task under project "A" is written as TAB, its text, CR LF; the project line has no TAB.
    out += QByteArray(node->Level(), '\t') + ToFileText(node->text) + "\r\n";
  }
  return out;
}

QString ToDoTree::Load(const QByteArray& bytes) {
  roots_.clear();
  selected_ = nullptr;
  // The tracker writes TABs and CR LF, so in its files a leading blank is the
  // name's own, also on a project line of a file without tasks. Only a file
  // made by hand, with LF line ends and no TAB indentation, takes blanks for
  // levels.
  const bool hand_made = !bytes.contains("\r\n");
  QByteArray data = bytes;
  data.replace("\r\n", "\n");
  data.replace('\r', '\n');
  QList<QByteArray> lines = data.split('\n');
  if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
  // In the hand-made "A\n  b\n" no line starts with a TAB, so blanks count: b has indent 2, more
  // than one level below A, so it becomes A's child and the error names level 2.
  const bool tab_indented =
      !hand_made || std::any_of(lines.begin(), lines.end(),
                                [](const QByteArray& line) { return line.startsWith('\t'); });
  QString error;
  ToDoNode* last = nullptr;
  for (const QByteArray& line : lines) {
    qsizetype indent = 0;
    while (indent < line.size() &&
           (line[indent] == '\t' || (!tab_indented && line[indent] == ' '))) {
      ++indent;
    }
    const QString text = FromFileText(line.mid(indent));
    int level = static_cast<int>(indent);
    // A line too deep is misplaced, not lost: it goes one level below the
    // line before, and the rest of the file is still read.
    if (last && level > last->Level() + 1) {
      if (error.isEmpty()) {
        error = QStringLiteral(
                    "Invalid level (%1) for item \"%2\"\n"
                    "It was put one level below the line before it.")
                    .arg(level)
                    .arg(text);
      }
      // Clamped before the node is placed, so the branches below only ever see one level deeper,
      // the same level, or shallower.
      level = last->Level() + 1;
    }
    auto node = std::make_unique<ToDoNode>();
    node->text = text;
    if (!last) {
      // The first line starts the top level, however it is indented.
    } else if (level == last->Level() + 1) {
      node->parent = last;
    } else {
      // Going back up: climb from the last line to the node at the target level and share its
      // parent. After A, b, c at levels 0, 1, 2, a level 0 line stops at A and gets no parent.
      ToDoNode* sibling = last;
      while (sibling->Level() > level) sibling = sibling->parent;
      node->parent = sibling->parent;
    }
    node->image = node->parent ? kTaskImage : kProjectImage;
    last = node.get();
    // SiblingsOf reads the parent, so it must be set before the push; the node becomes last so the
    // next line is measured against it.
    SiblingsOf(last).push_back(std::move(node));
  }
  emit Changed();
  // Always sent, since the selection was reset at the start.
  emit SelectionChanged();
  return error;
}

}  // namespace ravell

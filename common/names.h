#pragma once

#include <QString>

namespace ravell {

// The Notes link's day record keeps task and project in 128-byte fields
// that end with a zero byte.
inline constexpr qsizetype kNotesNameBytes = 127;

// Who a refusal speaks of: the task dialog and the record dialog take both
// names, the project dialog a project's only.
enum class NameSubject { kTaskOrProject, kProject };

// A task or project name as the user typed it, without blanks (spaces, tabs,
// line breaks) at either end. Nobody sees them in a list, and the to-do tree
// file would take a leading one for a deeper level.
QString TypedName(const QString& text);

// Why a name cannot be kept whole by every file and link that stores it, or
// empty when it can: tabs and line breaks end fields and lines, the day log
// file ends a field at its closing tag, and max_bytes (0: no limit) is what the storage target
// keeps of a name in the file encoding. Takes the name as TypedName gives it.
QString NameProblem(const QString& name, NameSubject subject, qsizetype max_bytes = 0);

}  // namespace ravell

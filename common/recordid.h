#pragma once

#include <QDate>
#include <QRandomGenerator>
#include <QSet>
#include <QString>

namespace ravell {

// Record id: yyyymmdd of the record's date and six random digits. It names one
// log record, not a task.
QString FormatTaskId(const QDate& date, int random_below_million);

// A new id for a record of the date, none of the ids the day already holds:
// the reporter finds a record by its id and date, so two records of one day
// with one id could not be told apart.
QString NewTaskId(const QDate& date, const QSet<QString>& taken,
                  QRandomGenerator& random = *QRandomGenerator::global());

}  // namespace ravell

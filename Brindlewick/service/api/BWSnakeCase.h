#pragma once

#include <QString>
#include <QStringView>
#include <string_view>

namespace BWJson {
class Value;
}

namespace BWAPI {

// The field name that a reply key stands for. A key without an underscore
// between other characters is used unchanged. Any other key is split at its
// underscores (leading and trailing ones stay where they are, a run inside
// counts as one); the first word is lower-cased, every later word gets an
// upper-case first letter and lower-case remaining letters, and the words are
// joined: "due_date", "Due_Date" and "due__date" give "dueDate", "_due_date"
// gives "_dueDate".
QString convertFromSnakeCase(QStringView key);

namespace Decoding {

// The index of the name among names[0..count) that the key (a string value)
// converts to, or -1. ASCII keys are converted without leaving the reply's
// bytes; others go through convertFromSnakeCase.
int matchFieldName(const BWJson::Value& key, const std::string_view* names, int count);

} // namespace Decoding
} // namespace BWAPI

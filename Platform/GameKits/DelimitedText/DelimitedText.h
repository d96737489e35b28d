// A reader of delimited text: records separated by line ends (LF or CR LF), fields by the
// delimiter (comma by default), a field in double quotes may hold delimiters, line ends and
// doubled quotes. Blank lines are skipped. Records map onto an item type by column position:
// the type lists its columns (DelimitedColumns) in declaration order. Plain C++; any thread.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

namespace GameKits
{
// A malformed text (an unterminated quote, a field that does not convert to its column's type).
class DelimitedTextError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The fields of each record, in order; at most maxRecords records are read.
std::vector<std::vector<std::string>> ReadDelimitedRecords(const std::string& text, char delimiter = ',',
                                                           int64_t maxRecords = std::numeric_limits<int32_t>::max());

// Conversions of a field text to a column's type (invariant format, surrounding blanks allowed
// for numbers; "true"/"false" or "1"/"0" for bools). Raise DelimitedTextError on failure.
void ConvertField(const std::string& text, std::string& out);
void ConvertField(const std::string& text, int32_t& out);
void ConvertField(const std::string& text, int64_t& out);
void ConvertField(const std::string& text, double& out);
void ConvertField(const std::string& text, float& out);
void ConvertField(const std::string& text, bool& out);

// One column of an item type: its field's name, how a field text is stored into an item and
// how the field's value is read back (as the field's own type).
template<class T>
struct DelimitedColumn
{
    std::string name;
    std::function<void(T&, const std::string&)> store;
    std::function<std::any(const T&)> read;
};

template<class T, class M>
DelimitedColumn<T> Column(const char* name, M T::*member)
{
    return DelimitedColumn<T>{ name, [member](T& item, const std::string& text) { ConvertField(text, item.*member); },
                               [member](const T& item) { return std::any(item.*member); } };
}

// The columns of T: T::DelimitedColumns() returns them in declaration order.
template<class T>
const std::vector<DelimitedColumn<T>>& ColumnsOf()
{
    static const std::vector<DelimitedColumn<T>> columns = T::DelimitedColumns();
    return columns;
}

// Every record of the text as a new T: field i goes to column i; fields beyond the columns are
// ignored, columns beyond the fields keep their defaults.
template<class T>
std::vector<std::shared_ptr<T>> ReadRecordsAs(const std::string& text, char delimiter = ',',
                                              int64_t maxRecords = std::numeric_limits<int32_t>::max())
{
    const auto& columns = ColumnsOf<T>();
    std::vector<std::shared_ptr<T>> items;
    for (const std::vector<std::string>& record : ReadDelimitedRecords(text, delimiter, maxRecords))
    {
        auto item = std::make_shared<T>();
        for (size_t i = 0; i < record.size() && i < columns.size(); ++i)
            columns[i].store(*item, record[i]);
        items.push_back(std::move(item));
    }
    return items;
}
} // namespace GameKits

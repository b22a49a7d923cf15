#pragma once

#include <QString>

#include <optional>
#include <utility>

// Why something failed: the text for the user (a connection's error, a
// platform error's words), a code where the cause has one (SQLite's result
// code, a FileOps code; 0 otherwise), SQLite's extended code of a failed
// statement (0 otherwise), and the title of its message where the step
// that failed chose one.
struct Error
{
    Error() = default;
    Error(QString text, int code = 0, QString title = {})
        : text(std::move(text)), code(code), title(std::move(title))
    {
    }

    QString text;
    int code = 0;
    QString title;
    int extended = 0;
};

// The result of everything that can fail: a value, or the error that took
// its place. Only window code turns an error into a message.
//
//   Result<qint64> added = store.add(row);
//   if (!added)
//       BVMsg::Error(Languages::Cons_Error(), added.error().text);
template <typename T>
class [[nodiscard]] Result
{
public:
    Result(T value) : m_value(std::move(value)) {}
    Result(Error error) : m_error(std::move(error)) {}

    bool ok() const { return m_value.has_value(); }
    explicit operator bool() const { return ok(); }

    // Only on success.
    const T &value() const & { return *m_value; }
    T &value() & { return *m_value; }
    T &&value() && { return std::move(*m_value); }
    const T *operator->() const { return &*m_value; }
    T *operator->() { return &*m_value; }

    // Empty on success.
    const Error &error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

template <>
class [[nodiscard]] Result<void>
{
public:
    Result() = default;
    Result(Error error) : m_ok(false), m_error(std::move(error)) {}

    bool ok() const { return m_ok; }
    explicit operator bool() const { return m_ok; }

    // Empty on success.
    const Error &error() const { return m_error; }

private:
    bool m_ok = true;
    Error m_error;
};

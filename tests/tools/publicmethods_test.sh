#!/usr/bin/env bash
# Checks tools/publicmethods.sh on small headers of its own: a table of
# planted classes, each with the count the check must find, run once with
# every row's bound one above its count (it passes) and once with each bound
# at its count (each row fails, naming the class and its count); a class
# the header lacks fails its row.
#   publicmethods_test.sh <path of publicmethods.sh>
set -euo pipefail
check="$1"
source "$(dirname "${BASH_SOURCE[0]}")/expect.sh"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
project="$work/project"
mkdir -p "$project/src/ctl" "$project/tools"

cat >"$project/src/ctl/planted.h" <<'CPP'
#pragma once
#include <functional>

// A class's own members: private until a label says otherwise.
class Plain : public QObject, public Port
{
    Q_OBJECT
    Q_PROPERTY(int value READ value)
    void hidden();

public:
    Plain(int a, int b);            // (counted) a constructor
    ~Plain() override;
    Plain(const Plain &) = delete;  // deleted: not counted
    Plain &operator=(Plain &&other);
    static int made();
    int value() const { return m_value; }
    void wide(int a,
              int b) override;      // one declaration over two lines
    bool inlineBody(int a)
    {
        if (a) { return true; }
        return false;
    }
    // A comment (with a parenthesis) is no member.
    /* nor is this(); */
    std::function<bool(int)> callback;   // a data member
    int computed = sizeOf(3);            // a data member
    struct Nested
    {
        void inner();                    // the nested type's own
    };
    friend void helper(Plain &);
    using Port::portCall;                // (counted) the port's call made public again

signals:
    void changed(int value);             // a signal: not counted

protected:
    void guarded();

public slots:
    void slot();

private:
    void afterwards();
    int m_value = 0;
};

struct Open
{
    void first();
    int field;
private:
    void second();
};

// Qt's marks: each makes a function callable by name, and it counts.
class Marked : public QObject, public Base
{
    Q_OBJECT

public:
    Q_INVOKABLE void invokable();
    Q_SLOT void markedSlot(int row);
    Q_SCRIPTABLE int scriptable() const;
    Q_INVOKABLE
    void markOnItsOwnLine();
    Q_REVISION(2) Q_INVOKABLE void revised();
    using Base::inherited;
    using Base::Base;                    // the base's constructors
    using Alias = QList<int>;            // a type: not counted
    Q_SIGNAL void news();                // a signal: not counted

public slots:
    void publicSlot();
    void secondSlot(const QString &text);

protected slots:
    void guardedSlot();

private Q_SLOTS:
    void hiddenSlot();
};

class Declared;
template <typename T>
class Templated : public Base<T>
{
public:
    void take(const std::vector<std::pair<int, T>> &rows);
};
CPP

# class, the count the check must find
cases='Plain 9
Open 1
Marked 9
Templated 1'

table() { # <bound over the count> [class to name instead]
  {
    echo "# planted"
    while read -r class count; do
      echo "src/ctl/planted.h $class $((count + $1))"
    done <<<"$cases"
    [ -z "${2:-}" ] || echo "src/ctl/planted.h $2 99"
  } >"$project/tools/publicmethods.txt"
}

table 1
run_check "$project"
if [ "$code" -ne 0 ]; then
  echo "FAIL (bounds above the counts): exit code $code; report:" >&2
  echo "$out" >&2
  exit 1
fi
while read -r class count; do
  if ! grep -qx "$class (src/ctl/planted.h): $count public member functions, under $((count + 1))." <<<"$out"; then
    echo "FAIL ($class: $count expected); report:" >&2
    echo "$out" >&2
    exit 1
  fi
done <<<"$cases"

table 0
run_check "$project"
expect_named "bounds at the counts" "$(sed -n 's/^\([A-Za-z]*\) (src\/ctl\/planted.h) declares \([0-9]*\) .*/\1 \2/p' <<<"$out")" "$cases"

table 1 Missing
run_check "$project"
expect_named "a class the header lacks" "$(grep '^src/' <<<"$out")" "src/ctl/planted.h: no class Missing"
echo "publicmethods.sh: every planted case found."

/*
 * Splits SQL text into tokens and builds on them to turn Access forms into SQLite ones, to find a
 * second statement after the first, and to cut a simple one-table select into reusable pieces.
 * Working on tokens keeps words inside strings, comments and quoted names from being taken for
 * keywords. A token holds only an offset, a length and a parenthesis depth, so it must be used
 * with the very text it was made from. AnalyzeSelect does not know "top" and would count it into
 * the select list, so Access text has to pass RewriteAccessSql first.
 */
#include "public/ado/AdoSql.h"

#include "platform/OleDateTime.h"

#include <QStringList>

namespace adosql {
namespace {

bool IsWordChar(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c.unicode() > 127;
}

bool IsDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// A date literal holds digits, separators, blanks and perhaps AM/PM letters.
bool LooksLikeDate(QStringView body)
{
    // The body must start with a digit, so "#abc#" is no date and its "#" signs stay plain
    // punctuation.
    if (body.isEmpty() || !IsDigit(body[0]))
        return false;
    for (QChar c : body) {
        if (!(IsDigit(c) || c == QLatin1Char('-') || c == QLatin1Char('/') || c == QLatin1Char(':')
              || c == QLatin1Char(' ') || c == QLatin1Char('.')))
            return false;
    }
    return true;
}

// Only a Word token can match, so a column written [top] or a text 'top' is never taken for the
// keyword.
bool IsKeyword(const QString& sql, const Token& t, const char* word)
{
    return t.kind == Token::Word && QStringView(sql).mid(t.start, t.length).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// Dropping blanks and comments makes tokens j - 1 and j + 1 the neighbours in the grammar. The
// offsets still point into the full text.
std::vector<Token> Significant(const std::vector<Token>& all)
{
    std::vector<Token> out;
    out.reserve(all.size());
    for (const Token& t : all) {
        if (t.kind != Token::Space && t.kind != Token::Comment)
            out.push_back(t);
    }
    return out;
}

QString Unquoted(const QString& sql, const Token& t)
{
    QString text = sql.mid(t.start, t.length);
    if (t.kind != Token::QuotedName || text.size() < 2)
        return text;
    const QChar open = text[0];
    text = text.mid(1, text.size() - 2);
    // Inside brackets nothing is doubled; in the other two forms a doubled quote stands for one,
    // so "a""b" gives a"b.
    if (open != QLatin1Char('['))
        text.replace(QString(2, open), QString(open));
    return text;
}

bool IsPunct(const QString& sql, const Token& t, char c)
{
    // A Punct token is always one character long, so looking at its first character is enough.
    return t.kind == Token::Punct && sql[t.start] == QLatin1Char(c);
}

// The names the select list gives its columns: "expr AS name" or "expr name". Where that
// cannot be told for sure the last word counts as a name (a name too many only costs time).
QStringList SelectListAliases(const QString& sql, const std::vector<Token>& tokens, int from, int to)
{
    QStringList aliases;
    auto takeItem = [&](int first, int last) {   // tokens first..last-1
        // An item of one token, such as "a" or "*", has no room for an alias.
        if (last - first < 2)
            return;
        const Token& name = tokens[size_t(last - 1)];
        const Token& before = tokens[size_t(last - 2)];
        if (name.kind != Token::Word && name.kind != Token::QuotedName)
            return;
        // A closing parenthesis may stand before an alias: "len(a) n" yields n. After other
        // punctuation the last word belongs to the expression.
        if (before.kind == Token::Punct && !IsPunct(sql, before, ')'))
            return;   // "t.Name", "a + b"
        aliases.append(Unquoted(sql, name));
    };
    int itemStart = from;
    for (int j = from; j < to; ++j) {
        // Only commas outside parentheses split items, so "iif(a, b, c) x, d" is two items and
        // yields the single alias x.
        if (tokens[size_t(j)].depth == 0 && IsPunct(sql, tokens[size_t(j)], ',')) {
            takeItem(itemStart, j);
            itemStart = j + 1;
        }
    }
    // The last item has no comma after it and is taken here.
    takeItem(itemStart, to);
    return aliases;
}

}  // namespace

// The tokens cover the text without gaps, blanks and comments included, so joining them gives the
// text back; RewriteAccessSql depends on that. Each branch moves i forward by at least one
// character, which ends the loop. A string, block comment or quoted name that is not closed runs
// to the end of the text.
std::vector<Token> Tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    const int n = int(sql.size());
    int depth = 0;
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        const int start = i;
        Token::Kind kind = Token::Punct;
        if (c.isSpace()) {
            while (i < n && sql[i].isSpace())
                ++i;
            kind = Token::Space;
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // The newline is left out of the comment and becomes part of the next Space token.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            kind = Token::Comment;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const int close = int(sql.indexOf(QLatin1String("*/"), i + 2));
            i = close < 0 ? n : close + 2;
            kind = Token::Comment;
        } else if (c == QLatin1Char('\'')) {
            ++i;
            while (i < n) {
                if (sql[i] == QLatin1Char('\'')) {
                    // A doubled quote is part of the text: 'it''s' is one token of 7 characters.
                    if (i + 1 < n && sql[i + 1] == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = Token::String;
        } else if (c == QLatin1Char('"') || c == QLatin1Char('`')) {
            ++i;
            while (i < n) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            kind = Token::QuotedName;
        } else if (c == QLatin1Char('[')) {
            const int close = int(sql.indexOf(QLatin1Char(']'), i + 1));
            i = close < 0 ? n : close + 1;
            kind = Token::QuotedName;
        } else if (c == QLatin1Char('#')) {
            const int close = int(sql.indexOf(QLatin1Char('#'), i + 1));
            // The test on close also covers -1, when no second "#" follows. If the body is no
            // date, only this one "#" is consumed and scanning goes on right after it.
            if (close > i && LooksLikeDate(QStringView(sql).mid(i + 1, close - i - 1).trimmed())) {
                i = close + 1;
                kind = Token::DateLiteral;
            } else {
                ++i;
            }
        } else if (IsDigit(c) || (c == QLatin1Char('.') && i + 1 < n && IsDigit(sql[i + 1]))) {
            // Digits must be tested before words, because IsWordChar accepts them too and would
            // turn 12 into a Word.
            while (i < n && (IsDigit(sql[i]) || sql[i] == QLatin1Char('.')))
                ++i;
            if (i < n && (sql[i] == QLatin1Char('e') || sql[i] == QLatin1Char('E'))) {
                int j = i + 1;
                if (j < n && (sql[j] == QLatin1Char('+') || sql[j] == QLatin1Char('-')))
                    ++j;
                // The exponent is taken only when a digit follows: "1.5e-3" is one number, while
                // "12em" becomes the number 12 and the word em.
                if (j < n && IsDigit(sql[j])) {
                    i = j;
                    while (i < n && IsDigit(sql[i]))
                        ++i;
                }
            }
            kind = Token::Number;
        } else if (c == QLatin1Char('?')) {
            ++i;
            while (i < n && IsDigit(sql[i]))
                ++i;
            kind = Token::Param;
        } else if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n && IsWordChar(sql[i + 1])) {
            ++i;
            while (i < n && IsWordChar(sql[i]))
                ++i;
            kind = Token::Param;
        } else if (IsWordChar(c)) {
            while (i < n && IsWordChar(sql[i]))
                ++i;
            kind = Token::Word;
        } else {
            ++i;
        }
        // The depth drops before a ")" is stored and rises after a "(" is stored, so both carry
        // the depth outside them: in "(a)" the depths are 0, 1, 0. A stray ")" cannot take it
        // below zero.
        if (kind == Token::Punct && c == QLatin1Char(')') && depth > 0)
            --depth;
        tokens.push_back(Token{kind, start, i - start, depth});
        if (kind == Token::Punct && c == QLatin1Char('('))
            ++depth;
    }
    return tokens;
}

// Works in three passes: look for anything to change, locate a leading "top n", then copy token by
// token with the replacements. "select top 5 a from t;" becomes "select a from t LIMIT 5;".
QString RewriteAccessSql(const QString& sql)
{
    const std::vector<Token> tokens = Tokenize(sql);
    // left(s, n) and right(s, n): LEFT and RIGHT are join words in SQLite, so the calls go
    // to functions of their own names.
    std::vector<bool> renamed(tokens.size(), false);
    bool needed = false;
    for (size_t j = 0; j < tokens.size(); ++j) {
        const Token& t = tokens[j];
        // Any word "top" counts here, even a column of that name. That only costs the later
        // passes, which then copy it unchanged.
        if (t.kind == Token::DateLiteral || IsKeyword(sql, t, "top"))
            needed = true;
        if (IsKeyword(sql, t, "left") || IsKeyword(sql, t, "right")) {
            size_t k = j + 1;
            while (k < tokens.size() && (tokens[k].kind == Token::Space || tokens[k].kind == Token::Comment))
                ++k;
            // The parenthesis tells the call from the join: "left (s, 2)" is renamed, "left join"
            // is not. The connection must offer functions under the new names.
            if (k < tokens.size() && tokens[k].kind == Token::Punct && sql[tokens[k].start] == QLatin1Char('(')) {
                renamed[j] = true;
                needed = true;
            }
        }
    }
    if (!needed)
        return sql;

    // "top n" right after the statement's SELECT (and DISTINCT/ALL): tokens removeFrom to
    // removeTo ("top", blanks, the number) go, and the number becomes a LIMIT.
    int removeFrom = -1;
    int removeTo = -1;
    QString limit;
    {
        auto next = [&](int from) {
            int j = from;
            while (j < int(tokens.size()) && (tokens[j].kind == Token::Space || tokens[j].kind == Token::Comment))
                ++j;
            return j;
        };
        int k = next(0);
        if (k < int(tokens.size()) && IsKeyword(sql, tokens[k], "select")) {
            k = next(k + 1);
            if (k < int(tokens.size()) && (IsKeyword(sql, tokens[k], "distinct") || IsKeyword(sql, tokens[k], "all")))
                k = next(k + 1);
            if (k < int(tokens.size()) && IsKeyword(sql, tokens[k], "top")) {
                const int num = next(k + 1);
                // Only a literal number is moved; "top (5)" or "top ?" stays as written.
                if (num < int(tokens.size()) && tokens[num].kind == Token::Number) {
                    removeFrom = k;
                    // The blank after the number goes too, or two blanks would remain where "top
                    // n" stood.
                    removeTo = num + 1 < int(tokens.size()) && tokens[num + 1].kind == Token::Space ? num + 1 : num;
                    limit = sql.mid(tokens[num].start, tokens[num].length);
                }
            }
        }
    }
    bool hasLimit = false;
    for (const Token& t : tokens) {
        // A LIMIT within a subquery has a greater depth and does not count. If the statement has
        // its own, that one stays and the "top" number is dropped, since a second LIMIT would be a
        // syntax error.
        if (t.depth == 0 && IsKeyword(sql, t, "limit"))
            hasLimit = true;
    }

    QString out;
    out.reserve(sql.size() + 32);
    for (int j = 0; j < int(tokens.size()); ++j) {
        const Token& t = tokens[j];
        if (removeFrom >= 0 && j >= removeFrom && j <= removeTo)
            continue;
        if (renamed[size_t(j)]) {
            out += QStringLiteral("jet_");
            out += QStringView(sql).mid(t.start, t.length);
            continue;
        }
        if (t.kind == Token::DateLiteral) {
            const QString body = sql.mid(t.start + 1, t.length - 2).trimmed();
            const COleDateTime date = COleDateTime::Parse(body);
            // A literal that Parse does not accept falls through and is copied with its "#" signs.
            if (date.GetStatus() == COleDateTime::valid) {
                out += QLatin1Char('\'') + date.ToDbText() + QLatin1Char('\'');
                continue;
            }
        }
        out += QStringView(sql).mid(t.start, t.length);
    }
    if (removeFrom >= 0 && !hasLimit) {
        // LIMIT goes at the end, before a closing semicolon and trailing blanks
        int end = int(out.size());
        while (end > 0 && (out[end - 1].isSpace() || out[end - 1] == QLatin1Char(';')))
            --end;
        out.insert(end, QStringLiteral(" LIMIT ") + limit);
    }
    return out;
}

// Blanks, comments and further semicolons do not count as a statement. With "select 1; ;-- x" and
// an end of 9 the answer is false; with "select 1; delete from t" it is true.
bool HasTrailingStatement(const QString& sql, int firstStatementEnd)
{
    if (firstStatementEnd < 0 || firstStatementEnd >= sql.size())
        return false;
    const std::vector<Token> tokens = Tokenize(sql.mid(firstStatementEnd));
    for (const Token& t : tokens) {
        if (t.kind == Token::Space || t.kind == Token::Comment)
            continue;
        // Token offsets count from the cut, so the end of the first statement is added to index
        // the full text.
        if (t.kind == Token::Punct && sql[firstStatementEnd + t.start] == QLatin1Char(';'))
            continue;
        return true;
    }
    return false;
}

// Each early return leaves keyed unset, which refuses the statement; the pieces are filled in only
// after all checks pass. "select a, b from t x where a > 1;" gives table t, qualifier x, select
// list "a, b", table reference "t x" and from clause "from t x where a > 1".
SelectShape AnalyzeSelect(const QString& sql)
{
    SelectShape shape;
    const std::vector<Token> tokens = Significant(Tokenize(sql));
    const int n = int(tokens.size());
    int k = 0;
    if (n == 0 || !IsKeyword(sql, tokens[0], "select"))
        return shape;
    k = 1;
    // DISTINCT merges equal rows, so a result row no longer stands for one row of the table.
    if (k < n && IsKeyword(sql, tokens[k], "distinct"))
        return shape;
    if (k < n && IsKeyword(sql, tokens[k], "all"))
        ++k;
    const int listStart = k < n ? tokens[k].start : int(sql.size());
    int from = -1;
    for (int j = k; j < n; ++j) {
        const Token& t = tokens[j];
        // The depth test skips the FROM of a subquery in the select list.
        if (t.depth == 0 && IsKeyword(sql, t, "from")) {
            from = j;
            break;
        }
        if (t.kind == Token::Param)
            return shape;   // placeholders in the list would shift the parameter numbers
        if (t.kind == Token::Word && j + 1 < n && tokens[j + 1].kind == Token::Punct && sql[tokens[j + 1].start] == QLatin1Char('(')) {
            // An aggregate folds many rows into one. The test ignores depth, so one inside a
            // subquery of the list refuses the statement too.
            static const char* const aggregates[] = {"count", "sum", "min", "max", "avg", "total", "group_concat"};
            for (const char* a : aggregates) {
                if (IsKeyword(sql, t, a))
                    return shape;
            }
        }
    }
    if (from < 0 || from == k || from + 1 >= n)
        return shape;
    const Token& table = tokens[from + 1];
    // A subquery in place of the table starts with "(" and is refused here.
    if (table.kind != Token::Word && table.kind != Token::QuotedName)
        return shape;
    // Words that cannot be an unquoted alias. Without them "from t where" would take "where" for
    // the alias of t.
    static const char* const stops[] = {"where", "order", "limit", "group", "having", "union", "intersect", "except",
                                        "join", "inner", "left", "right", "cross", "natural", "outer", "on", "using",
                                        "indexed", "not", "full"};
    auto isStop = [&](const Token& t) {
        for (const char* s : stops) {
            if (IsKeyword(sql, t, s))
                return true;
        }
        return false;
    };
    if (table.kind == Token::Word && isStop(table))
        return shape;
    int after = from + 2;
    // The qualifier keeps its quotes as written, ready to be put back into SQL, while the table
    // name is stored without them. An alias replaces it below.
    QString qualifier = sql.mid(table.start, table.length);
    int refEnd = table.start + table.length;
    if (after < n && IsKeyword(sql, tokens[after], "as"))
        ++after;
    if (after < n && (tokens[after].kind == Token::QuotedName || (tokens[after].kind == Token::Word && !isStop(tokens[after])))) {
        qualifier = sql.mid(tokens[after].start, tokens[after].length);
        refEnd = tokens[after].start + tokens[after].length;
        ++after;
    } else if (after < n && after > from + 2) {
        return shape;   // "AS" without a name
    }
    if (after < n) {
        const Token& t = tokens[after];
        // This also refuses "from a, b" and "from main.t", where a comma or a dot follows the
        // first name.
        const bool ok = IsKeyword(sql, t, "where") || IsKeyword(sql, t, "order") || IsKeyword(sql, t, "limit")
                        || (t.kind == Token::Punct && sql[t.start] == QLatin1Char(';'));
        if (!ok)
            return shape;
    }
    for (int j = after; j < n; ++j) {
        const Token& t = tokens[j];
        // Grouping, unions and joins inside parentheses belong to a subquery, as in "where id in
        // (select ... group by x)", and leave the outer rows single.
        if (t.depth != 0)
            continue;
        if (IsKeyword(sql, t, "group") || IsKeyword(sql, t, "having") || IsKeyword(sql, t, "union")
            || IsKeyword(sql, t, "intersect") || IsKeyword(sql, t, "except") || IsKeyword(sql, t, "join"))
            return shape;
    }
    QString rawTable = sql.mid(table.start, table.length);
    if (table.kind == Token::QuotedName) {
        const QChar open = rawTable[0];
        rawTable = rawTable.mid(1, rawTable.size() - 2);
        if (open != QLatin1Char('['))
            rawTable.replace(QString(2, open), QString(open));
    }
    // If the rest of the statement uses an alias, as in "select a + 1 as n from t order by n", the
    // from clause cannot stand without the select list that defines it.
    const QStringList aliases = SelectListAliases(sql, tokens, k, from);
    bool inOrderBy = false;
    for (int j = after; j < n && !shape.needsSelectList; ++j) {
        const Token& t = tokens[size_t(j)];
        // Inside parentheses only names matter, since an alias can be used there too; a number
        // there is no column position.
        if (t.depth != 0 && t.kind != Token::Word && t.kind != Token::QuotedName)
            continue;
        if ((t.kind == Token::Word || t.kind == Token::QuotedName) && aliases.contains(Unquoted(sql, t), Qt::CaseInsensitive))
            shape.needsSelectList = true;
        if (t.depth != 0)
            continue;
        // A number is a column position only directly after BY or a comma: "order by a, 2" counts,
        // "order by a + 2" does not. LIMIT ends the range, so the 10 in "limit 5, 10" is not
        // mistaken for one.
        if (IsKeyword(sql, t, "by") && j > 0 && IsKeyword(sql, tokens[size_t(j - 1)], "order"))
            inOrderBy = true;
        else if (IsKeyword(sql, t, "limit"))
            inOrderBy = false;
        else if (inOrderBy && t.kind == Token::Number
                 && (IsKeyword(sql, tokens[size_t(j - 1)], "by") || IsPunct(sql, tokens[size_t(j - 1)], ',')))
            shape.needsSelectList = true;   // ORDER BY 2
    }
    shape.keyed = true;
    shape.table = rawTable;
    shape.qualifier = qualifier;
    shape.selectList = sql.mid(listStart, tokens[from].start - listStart).trimmed();
    shape.tableRef = sql.mid(table.start, refEnd - table.start);
    shape.fromClause = sql.mid(tokens[from].start);
    // a closing semicolon would end the statements built from these pieces too early
    while (shape.fromClause.endsWith(QLatin1Char(';')) || (!shape.fromClause.isEmpty() && shape.fromClause.back().isSpace()))
        shape.fromClause.chop(1);
    return shape;
}

QString QuoteIdentifier(const QString& name)
{
    QString escaped = name;
    // Inner quotes are doubled so that they cannot end the name early: a"b becomes "a""b".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + escaped + QLatin1Char('"');
}

bool IsPlainName(const QString& name)
{
    // A leading digit would make Tokenize read a number. Keywords are not checked: "order" passes
    // as a plain name.
    if (name.isEmpty() || IsDigit(name[0]))
        return false;
    for (QChar c : name) {
        if (!IsWordChar(c))
            return false;
    }
    return true;
}

}  // namespace adosql

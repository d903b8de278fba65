#pragma once

#include <QString>
#include <QUrl>
#include <cstddef>
#include <stdexcept>

// REST paths under "/api/v1", built from the client's own literal segments and from ids, which are
// percent-encoded one segment each: an id that holds "/", "?", "#" or ".." can neither reach another
// endpoint nor add a query.
//
//   ApiPath("conversations").id(chatId).add("messages").query("before", oldestId)
//     -> "/api/v1/conversations/<chatId encoded>/messages?before=<encoded>"
//
// Literal segments are checked while compiling: only a string literal converts to one, so a text from
// outside can never take a literal's place unencoded.
namespace api_path {

// A fixed part of a path as the client writes it: one or more segments joined by "/", made of ASCII
// letters, digits, "-", "_" and "."; no leading, trailing or doubled "/".
class Literal {
public:
    template <std::size_t N>
    consteval Literal(const char (&text)[N]) // NOLINT(google-explicit-constructor): literals read best bare
        : _text(text)
        , _size(N - 1)
    {
        if (N < 2)
            invalid();
        for (std::size_t i = 0; i + 1 < N; ++i) {
            const char c = text[i];
            const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                || c == '-' || c == '_' || c == '.';
            const bool slash = c == '/' && i != 0 && i + 2 != N && text[i - 1] != '/';
            if (!plain && !slash)
                invalid();
        }
    }

    QLatin1StringView text() const { return QLatin1StringView(_text, qsizetype(_size)); }

private:
    // Not constexpr: reaching it while compiling makes the literal's construction fail to compile.
    static void invalid() { }

    const char *_text;
    std::size_t _size;
};

// One id as one path segment: everything outside the unreserved characters is percent-encoded. An
// id that cannot be a segment is refused: an empty one leaves "friends/" or "friends//block", and one
// of dots only is folded away by address parsing even when encoded ("friends/%2E%2E/remark" is sent as
// "remark"); either way the request would reach another endpoint.
inline QString segment(const QString &id)
{
    if (id.isEmpty() || id == QLatin1String(".") || id == QLatin1String(".."))
        throw std::invalid_argument("an id that cannot be a REST path segment");
    return QString::fromLatin1(QUrl::toPercentEncoding(id));
}

// A query key or value in form encoding: a blank becomes "+", everything outside the unreserved
// characters is percent-encoded (so a literal "+" travels as "%2B").
inline QString queryComponent(const QString &text)
{
    QString encoded = QString::fromLatin1(QUrl::toPercentEncoding(text));
    encoded.replace(QLatin1String("%20"), QLatin1String("+"));
    return encoded;
}

} // namespace api_path

class ApiPath {
public:
    // "/api/v1/" followed by the literal.
    explicit ApiPath(api_path::Literal first)
        : _path(QLatin1String("/api/v1/") + first.text())
    {
    }

    // Appends literal segments.
    ApiPath &add(api_path::Literal more) &
    {
        _appendSegment(more.text());
        return *this;
    }
    ApiPath &&add(api_path::Literal more) && { return std::move(add(more)); }

    // Appends one id as one encoded segment; throws std::invalid_argument for an id that cannot be one.
    ApiPath &id(const QString &value) &
    {
        _appendSegment(api_path::segment(value));
        return *this;
    }
    ApiPath &&id(const QString &value) && { return std::move(id(value)); }

    // Appends "key=value" to the query, the value form-encoded.
    ApiPath &query(api_path::Literal key, const QString &value) &
    {
        _query += _query.isEmpty() ? QLatin1Char('?') : QLatin1Char('&');
        _query += key.text();
        _query += QLatin1Char('=');
        _query += api_path::queryComponent(value);
        return *this;
    }
    ApiPath &&query(api_path::Literal key, const QString &value) && { return std::move(query(key, value)); }
    ApiPath &query(api_path::Literal key, qint64 value) & { return query(key, QString::number(value)); }
    ApiPath &&query(api_path::Literal key, qint64 value) && { return std::move(query(key, value)); }

    QString toString() const { return _path + _query; }
    // The ApiClient verbs take the path as a text.
    operator QString() const { return toString(); } // NOLINT(google-explicit-constructor)

private:
    template <typename Text> void _appendSegment(const Text &text)
    {
        _path += QLatin1Char('/');
        _path += text;
    }

    QString _path;
    QString _query;
};

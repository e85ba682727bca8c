// PostgreSQL store connection: parameters sent as text, failures sorted by their SQLSTATE.
#include "pg_connection.h"

#include <libpq-fe.h>

#include <cstdio>
#include <cstring>

namespace qrx::store {

namespace {

void IgnoreNotice(void *, const char *) {}

std::string Trimmed(const char *text) {
  std::string s = text ? text : "";
  while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
    s.pop_back();
  return s;
}

SqlFailure Classify(const char *sqlstate) {
  if (!sqlstate)
    return SqlFailure::Other;
  const std::string state = sqlstate;
  if (state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02" || state == "57P03")
    return SqlFailure::ConnectionLost;
  if (state == "53100")
    return SqlFailure::Full;
  if (state == "25006")
    return SqlFailure::ReadOnly;
  if (state.rfind("XX", 0) == 0)
    return SqlFailure::Corrupt;
  if (state.rfind("23", 0) == 0)
    return SqlFailure::Constraint;
  if (state == "40001" || state == "40P01" || state == "55P03")
    return SqlFailure::Busy;
  return SqlFailure::Other;
}

} // namespace

std::string RedactUrl(const std::string &url) {
  // postgresql://user:secret@host/db -> postgresql://user:***@host/db
  const size_t scheme = url.find("://");
  if (scheme == std::string::npos)
    return url;
  const size_t at = url.find('@', scheme + 3);
  const size_t colon = url.find(':', scheme + 3);
  if (at == std::string::npos || colon == std::string::npos || colon > at)
    return url;
  return url.substr(0, colon + 1) + "***" + url.substr(at);
}

bool PgConnection::ValidUrl(const std::string &url, std::string *error) {
  char *message = nullptr;
  PQconninfoOption *options = PQconninfoParse(url.c_str(), &message);
  if (!options) {
    if (error)
      *error = "wrong PostgreSQL URL " + RedactUrl(url) + ": " +
               Trimmed(message ? message : "cannot parse it");
    PQfreemem(message);
    return false;
  }
  PQconninfoFree(options);
  return true;
}

std::unique_ptr<PgConnection> PgConnection::Open(const std::string &url, std::string *error) {
  if (!ValidUrl(url, error))
    return nullptr;
  // A station must not hang on a server that does not answer; the URL may set its own timeout.
  const char *keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char *values[] = {"5", "qrx-store", url.c_str(), nullptr};
  PGconn *conn = PQconnectdbParams(keys, values, 1);
  if (!conn || PQstatus(conn) != CONNECTION_OK) {
    if (error)
      *error = "cannot reach the PostgreSQL store " + RedactUrl(url) + ": " +
               Trimmed(conn ? PQerrorMessage(conn) : "out of memory");
    PQfinish(conn);
    return nullptr;
  }
  PQsetNoticeProcessor(conn, IgnoreNotice, nullptr);
  return std::unique_ptr<PgConnection>(new PgConnection(conn));
}

bool PgConnection::ServerAnswers(const std::string &url) {
  const char *keys[] = {"connect_timeout", "dbname", nullptr};
  const char *values[] = {"5", url.c_str(), nullptr};
  const PGPing ping = PQpingParams(keys, values, 1);
  return ping == PQPING_OK || ping == PQPING_REJECT;
}

PgConnection::~PgConnection() { PQfinish(conn_); }

bool PgConnection::Alive() { return PQstatus(conn_) == CONNECTION_OK; }

void PgConnection::Rollback() {
  if (PQtransactionStatus(conn_) != PQTRANS_IDLE && PQstatus(conn_) == CONNECTION_OK)
    PQclear(PQexec(conn_, "ROLLBACK"));
}

bool PgConnection::Failed(const PGresult *result) {
  SqlFailure failure = Classify(result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr);
  if (PQstatus(conn_) != CONNECTION_OK)
    failure = SqlFailure::ConnectionLost;
  std::string text = Trimmed(result ? PQresultErrorMessage(result) : PQerrorMessage(conn_));
  if (text.empty())
    text = Trimmed(PQerrorMessage(conn_));
  if (failure == SqlFailure::ConnectionLost)
    text = "the PostgreSQL server has gone away: " + text;
  else if (failure == SqlFailure::Full)
    text = "the PostgreSQL store is full: " + text;
  else if (failure == SqlFailure::ReadOnly)
    text = "the PostgreSQL store is read-only: " + text;
  SetError(failure, text);
  return false;
}

namespace {
// A value in COPY's text format: \N for null; backslash, tab, newline and carriage return
// escaped. A text ends at a zero byte, as a parameter does.
void AppendCopyValue(std::string *out, const SqlValue &value) {
  if (auto *v = std::get_if<int64_t>(&value)) {
    char buffer[24];
    const int n = std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*v));
    out->append(buffer, static_cast<size_t>(n));
  } else if (auto *d = std::get_if<double>(&value)) {
    char buffer[40];
    const int n = std::snprintf(buffer, sizeof buffer, "%.17g", *d);
    out->append(buffer, static_cast<size_t>(n));
  } else if (auto *s = std::get_if<std::string>(&value)) {
    for (const char c : *s) {
      switch (c) {
      case '\\': out->append("\\\\"); break;
      case '\t': out->append("\\t"); break;
      case '\n': out->append("\\n"); break;
      case '\r': out->append("\\r"); break;
      case '\0': return;
      default: out->push_back(c);
      }
    }
  } else {
    out->append("\\N");
  }
}
} // namespace

bool PgConnection::InsertMany(const std::string &table, const std::vector<std::string> &columns,
                              const std::vector<SqlValue> &values) {
  ClearError();
  if (columns.empty() || values.empty())
    return true;
  std::string sql = "COPY " + table + " (";
  for (size_t c = 0; c < columns.size(); ++c)
    sql += (c ? "," : "") + columns[c];
  sql += ") FROM STDIN";
  PGresult *result = PQexec(conn_, sql.c_str());
  if (!result || PQresultStatus(result) != PGRES_COPY_IN) {
    Failed(result);
    PQclear(result);
    return false;
  }
  PQclear(result);
  // Sent in pieces of about 256 KiB: a unit's rows are one piece.
  constexpr size_t kPieceBytes = 256 * 1024;
  std::string data;
  data.reserve(kPieceBytes + 4096);
  bool sent = true;
  for (size_t i = 0; i < values.size() && sent; ++i) {
    AppendCopyValue(&data, values[i]);
    data.push_back((i + 1) % columns.size() == 0 ? '\n' : '\t');
    if (data.size() >= kPieceBytes || i + 1 == values.size()) {
      sent = PQputCopyData(conn_, data.data(), static_cast<int>(data.size())) == 1;
      data.clear();
    }
  }
  sent = PQputCopyEnd(conn_, sent ? nullptr : "the rows could not be sent") == 1 && sent;
  bool ok = sent;
  while ((result = PQgetResult(conn_)) != nullptr) {
    const ExecStatusType status = PQresultStatus(result);
    if (ok && status != PGRES_COMMAND_OK)
      ok = Failed(result);
    PQclear(result);
    if (status == PGRES_COPY_IN) // the end could not be sent: the connection is broken
      break;
  }
  if (!sent && Error().empty())
    Failed(nullptr);
  return ok;
}

bool PgConnection::Exec(const std::string &sql, const std::vector<SqlValue> &params,
                        std::vector<SqlRow> *rows) {
  ClearError();
  std::vector<std::string> texts(params.size());
  std::vector<const char *> values(params.size(), nullptr);
  for (size_t i = 0; i < params.size(); ++i) {
    const SqlValue &p = params[i];
    if (auto *v = std::get_if<int64_t>(&p)) {
      texts[i] = std::to_string(*v);
    } else if (auto *d = std::get_if<double>(&p)) {
      char buffer[40];
      std::snprintf(buffer, sizeof buffer, "%.17g", *d);
      texts[i] = buffer;
    } else if (auto *s = std::get_if<std::string>(&p)) {
      texts[i] = *s;
    } else {
      continue;
    }
    values[i] = texts[i].c_str();
  }
  PGresult *result = PQexecParams(conn_, sql.c_str(), static_cast<int>(params.size()), nullptr,
                                  values.data(), nullptr, nullptr, 0);
  const ExecStatusType status = result ? PQresultStatus(result) : PGRES_FATAL_ERROR;
  if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
    Failed(result);
    PQclear(result);
    return false;
  }
  if (rows) {
    const int n = PQntuples(result), columns = PQnfields(result);
    for (int r = 0; r < n; ++r) {
      SqlRow row;
      row.reserve(static_cast<size_t>(columns));
      for (int c = 0; c < columns; ++c) {
        if (PQgetisnull(result, r, c))
          row.emplace_back(std::nullopt);
        else
          row.emplace_back(std::string(PQgetvalue(result, r, c),
                                       static_cast<size_t>(PQgetlength(result, r, c))));
      }
      rows->push_back(std::move(row));
    }
  }
  PQclear(result);
  return true;
}

} // namespace qrx::store

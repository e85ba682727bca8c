// Unit records through the SQLite and PostgreSQL stores: round trips, atomic units, bad stores
// and URLs, units spooled while PostgreSQL was away; the queue between station threads and the
// store's writer: order across retries, a full queue makes stations wait instead of dropping
// records, closing drains it.
#include "pg_connection.h"
#include "queued_unit_sink.h"
#include "schema_migrations.h"
#include "spooling_pg_writer.h"
#include "sqlite_connection.h"
#include "sqlite_unit_writer.h"
#include "store_factory.h"
#include "store_test_cluster.h"
#include "unit_json.h"
#include "unit_samples.h"
#include "unit_tables.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

using namespace qrx;
using namespace qrx::store;
using qrx::testing::HeaderOf;
using qrx::testing::NewUnitId;
using qrx::testing::SampleUnit;
using qrx::testing::TempFolder;

namespace {

// Field by field through the unit record's JSON form, which names every field.
void ExpectSameUnit(const UnitRecord &a, const UnitRecord &b) {
  EXPECT_EQ(UnitToJson(a).dump(1), UnitToJson(b).dump(1));
}

int64_t Count(SqlConnection &db, const std::string &sql) {
  const auto n = QueryScalar(db, sql);
  EXPECT_TRUE(n) << sql << ": " << db.Error();
  return n ? std::stoll(*n) : -1;
}

using UnitStoreTest = qrx::testing::EachStoreTest;

// A store that refuses writes while closed, and keeps what it takes in order.
class GateStore final : public UnitStoreWriter {
public:
  bool Write(const UnitOperation &operation) override {
    std::lock_guard lock(mutex);
    if (open)
      written.push_back(std::string(operation.whole ? "end " : "begin ") + operation.unit.unitId);
    return open;
  }
  std::string LastError() const override { return "the store is closed"; } // after a refusal
  std::atomic<bool> open{false};
  std::mutex mutex;
  std::vector<std::string> written; // under mutex
};

UnitRecord Unit(int n) {
  UnitRecord u;
  u.unitId = "u" + std::to_string(n);
  return u;
}

} // namespace

TEST_P(UnitStoreTest, WholeUnitsRoundTripAndReplaceTheirIncompleteHeader) {
  std::string error;
  auto sink = OpenUnitSink(url_, folder_.Path(), &error);
  ASSERT_TRUE(sink) << error;
  auto *queued = dynamic_cast<QueuedUnitSink *>(sink.get());
  ASSERT_TRUE(queued);

  const UnitRecord a = SampleUnit(NewUnitId(), 2, 200);
  sink->BeginUnit(HeaderOf(a));
  ASSERT_TRUE(queued->Flush());
  auto db = qrx::testing::OpenStore(readUrl_);
  ASSERT_TRUE(db);
  auto header = ReadUnit(*db, a.unitId);
  ASSERT_TRUE(header);
  EXPECT_EQ(header->verdict, UnitVerdict::Incomplete);
  EXPECT_TRUE(header->items.empty());
  EXPECT_EQ(header->serialNumber, a.serialNumber);

  UnitRecord b = SampleUnit(NewUnitId(), 3, 0);
  b.verdict = UnitVerdict::Pass;
  b.firstFailingStep = -1;
  b.identities.clear();
  sink->EndUnit(a);
  sink->BeginUnit(HeaderOf(b));
  sink->EndUnit(b);
  ASSERT_TRUE(queued->Flush());
  EXPECT_EQ(queued->LastError(), "");
  auto readA = ReadUnit(*db, a.unitId), readB = ReadUnit(*db, b.unitId);
  ASSERT_TRUE(readA && readB);
  ExpectSameUnit(*readA, a);
  ExpectSameUnit(*readB, b);

  // The same unit forwarded again, and a stale header after it: still one whole copy.
  sink->EndUnit(a);
  sink->BeginUnit(HeaderOf(a));
  ASSERT_TRUE(queued->Flush());
  EXPECT_EQ(FindUnitsBySerial(*db, a.serialNumber), std::vector<std::string>{a.unitId});
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM items"), 200);
  readA = ReadUnit(*db, a.unitId);
  ASSERT_TRUE(readA);
  EXPECT_EQ(readA->verdict, UnitVerdict::Fail);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM units WHERE product_type = 'UFI' AND "
                       "station_index = 2 AND start_day = '" + UtcDay(a.startedUs) + "'"),
            1);
}

// A store as the previous schema left it keeps its units through the migration, which runs
// once; a closed sink has written all it was given; a store newer than the program is refused.
TEST_P(UnitStoreTest, MigrationKeepsStoredUnitsAndClosingTheSinkDrainsItsQueue) {
  const UnitRecord earlier = SampleUnit(NewUnitId(), 1, 20);
  std::string error;
  {
    std::filesystem::create_directories(folder_.Path() + "/Results");
    std::unique_ptr<SqlConnection> old;
    if (url_.empty())
      old = SqliteConnection::Open(readUrl_, &error);
    else
      old = PgConnection::Open(url_, &error);
    ASSERT_TRUE(old && old->Begin()) << error;
    ASSERT_TRUE(old->Exec("CREATE TABLE schema_version (version INTEGER PRIMARY KEY, "
                          "summary TEXT NOT NULL, applied_us BIGINT NOT NULL)"));
    for (const Migration &m : SchemaMigrations())
      for (const char *statement : m.version <= 3 ? m.statements : std::vector<const char *>{})
        ASSERT_TRUE(old->Exec(statement)) << old->Error();
    ASSERT_TRUE(old->Exec("INSERT INTO schema_version VALUES (3, 'earlier', 0)"));
    ASSERT_TRUE(WriteWholeUnit(*old, earlier) && old->Commit()) << old->Error();
  }
  {
    auto sink = OpenUnitSink(url_, folder_.Path(), &error);
    ASSERT_TRUE(sink) << error;
    for (int i = 0; i < 30; ++i) {
      const UnitRecord u = SampleUnit(NewUnitId(), 1, 20);
      sink->BeginUnit(HeaderOf(u));
      sink->EndUnit(u);
    }
  }
  ASSERT_TRUE(OpenUnitSink(url_, folder_.Path(), &error)) << error;
  auto db = qrx::testing::OpenStore(readUrl_);
  ASSERT_TRUE(db);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM schema_version"),
            static_cast<int64_t>(SchemaMigrations().size()) - 2);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM units WHERE verdict <> 'incomplete'"), 31);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM units"), 31);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM items"), 31 * 20);
  const auto kept = ReadUnit(*db, earlier.unitId);
  ASSERT_TRUE(kept);
  ExpectSameUnit(*kept, earlier);
  ASSERT_TRUE(db->Exec("INSERT INTO schema_version VALUES (999, 'from the future', 0)"));
  EXPECT_FALSE(OpenUnitSink(url_, folder_.Path(), &error));
  EXPECT_NE(error.find("newer than this program"), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(Stores, UnitStoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto &info) { return std::string(info.param); });

TEST(UnitStoreBadInput, CorruptFilesAndWrongUrlsAreRefusedWithAClearMessage) {
  TempFolder folder;
  ASSERT_TRUE(std::filesystem::create_directory(folder.Path() + "/Results"));
  std::ofstream(folder.Path() + "/Results/results.db") << std::string(8192, 'x');
  std::string error;
  EXPECT_FALSE(OpenUnitSink("", folder.Path(), &error));
  EXPECT_NE(error.find("not a readable results store"), std::string::npos) << error;
  EXPECT_FALSE(OpenIdentitySource("", folder.Path(), &error));
  EXPECT_NE(error.find("results.db"), std::string::npos) << error;
  EXPECT_FALSE(OpenUnitSink("mysql://line/results", folder.Path(), &error));
  EXPECT_NE(error.find("wrong store URL"), std::string::npos) << error;
  EXPECT_FALSE(OpenUnitSink("postgresql://u:secret@host/db?no_such_option=1", folder.Path(),
                            &error));
  EXPECT_NE(error.find("wrong PostgreSQL URL"), std::string::npos) << error;
  EXPECT_EQ(error.find("secret"), std::string::npos) << error; // no password in messages
  EXPECT_FALSE(OpenIdentitySource("sqlite:", folder.Path(), &error));
  // A server that answers but has no such database: wrong URL, refused at once.
  std::string why;
  auto *cluster = qrx::testing::SharedPgCluster(&why);
  ASSERT_TRUE(cluster) << why;
  EXPECT_FALSE(OpenUnitSink(cluster->Url("no_such_database"), folder.Path(), &error));
  EXPECT_NE(error.find("no_such_database"), std::string::npos) << error;
  // A server that is not there is no wrong URL: identities say so when asked for.
  auto ids = OpenIdentitySource("postgresql:///x?host=" + folder.Path(), folder.Path(), &error);
  ASSERT_TRUE(ids);
  std::string value;
  EXPECT_FALSE(ids->Reserve(NewUnitId(), "imei", &value, &error));
  EXPECT_NE(error.find("cannot reach the PostgreSQL store"), std::string::npos) << error;
}

TEST(UnitStoreBadInput, FullStoreIsReportedAndNothingIsHalfWritten) {
  TempFolder folder;
  const std::string path = folder.Path() + "/full.db";
  std::string error;
  ASSERT_TRUE(SqliteUnitWriter::Open(path, &error)) << error;
  auto db = SqliteConnection::Open(path, &error);
  ASSERT_TRUE(db) << error;
  // Cap the file at its present size: the next unit does not fit, as on a full disk.
  const auto pages = QueryScalar(*db, "PRAGMA page_count");
  ASSERT_TRUE(pages);
  ASSERT_TRUE(db->Exec("PRAGMA max_page_count = " + *pages));
  const UnitOperation big{true, SampleUnit(NewUnitId(), 1, 2000), {}};
  EXPECT_FALSE(WriteUnitOperation(*db, big));
  EXPECT_EQ(db->Failure(), SqlFailure::Full);
  EXPECT_NE(db->Error().find("disk is full"), std::string::npos) << db->Error();
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM units"), 0);
  EXPECT_EQ(Count(*db, "SELECT COUNT(*) FROM items"), 0);
}

// A host started while the server is down keeps its units in the spool; the next host that
// reaches the server forwards them, in order, before its own. A server that goes away during a
// run and comes back gets the units spooled meanwhile.
TEST(PgSpooling, UnitsSpooledWhileTheServerIsAwayAreForwardedWhenItIsBack) {
  std::string why;
  const std::string url = qrx::testing::FreshPgDatabase(&why);
  ASSERT_FALSE(url.empty()) << why;
  TempFolder folder;
  const std::string spool = folder.Path() + "/spool.db";
  const std::string downUrl = "postgresql:///nowhere?host=" + folder.Path();
  UnitRecord first = SampleUnit(NewUnitId(), 1, 10);
  UnitRecord second = SampleUnit(NewUnitId(), 1, 10);
  {
    auto writer = SpoolingPgWriter::Open(downUrl, spool, [](const std::string &) {}, &why);
    ASSERT_TRUE(writer) << why;
    QueuedUnitSink sink(std::move(writer), [](const std::string &) {});
    sink.BeginUnit(HeaderOf(first));
    sink.EndUnit(first);
    sink.BeginUnit(HeaderOf(second)); // the host dies before the second unit ends
  }
  std::vector<std::string> messages;
  std::mutex mutex;
  auto say = [&](const std::string &m) {
    std::lock_guard lock(mutex);
    messages.push_back(m);
  };
  auto writer = SpoolingPgWriter::Open(url, spool, say, &why);
  ASSERT_TRUE(writer) << why;
  EXPECT_EQ(writer->Spooled(), 0);
  auto *spooler = writer.get();
  const UnitRecord third = SampleUnit(NewUnitId(), 2, 10);
  {
    auto db = qrx::testing::OpenStore(url);
    ASSERT_TRUE(db);
    auto a = ReadUnit(*db, first.unitId), b = ReadUnit(*db, second.unitId);
    ASSERT_TRUE(a && b);
    ExpectSameUnit(*a, first);
    EXPECT_EQ(b->verdict, UnitVerdict::Incomplete);
  }
  auto *cluster = qrx::testing::SharedPgCluster(&why);
  {
    QueuedUnitSink sink(std::move(writer), say);
    ASSERT_TRUE(cluster->StopServer());
    sink.BeginUnit(HeaderOf(third));
    sink.EndUnit(third);
    ASSERT_TRUE(sink.Flush());
    EXPECT_GT(spooler->Spooled(), 0);
    ASSERT_TRUE(cluster->StartServer());
    // Forwarded on the writer thread when it is idle: a loaded machine forwards slowly.
    for (int i = 0; i < 600 && spooler->Spooled() > 0; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(spooler->Spooled(), 0);
  }
  auto db = qrx::testing::OpenStore(url);
  ASSERT_TRUE(db);
  auto c = ReadUnit(*db, third.unitId);
  ASSERT_TRUE(c);
  ExpectSameUnit(*c, third);
  std::lock_guard lock(mutex);
  bool wentAway = false, cameBack = false;
  for (const auto &m : messages) {
    wentAway |= m.find("forwarded when the server is back") != std::string::npos;
    cameBack |= m.find("is back: ") != std::string::npos;
  }
  EXPECT_TRUE(wentAway && cameBack);
}

// Closing gives up on a store that never takes writes and says how many records were lost.
TEST(QueuedUnitSink, RefusedWritesWaitInOrderAFullQueueHoldsTheStationClosingCountsTheLost) {
  std::mutex mutex;
  std::vector<std::string> messages;
  auto say = [&](const std::string &m) {
    std::lock_guard lock(mutex);
    messages.push_back(m);
  };
  auto owned = std::make_unique<GateStore>();
  GateStore *store = owned.get();
  QueuedUnitSink sink(std::move(owned), say, 4);
  for (int i = 0; i < 2; ++i) {
    sink.BeginUnit(Unit(i));
    sink.EndUnit(Unit(i));
  }
  EXPECT_FALSE(sink.Flush(std::chrono::milliseconds(300)));
  EXPECT_EQ(sink.LastError(), "the store is closed");
  EXPECT_EQ(sink.Pending(), 4u);

  // The queue is full: the next record waits for room rather than being dropped.
  std::atomic<bool> returned{false};
  std::thread station([&] {
    sink.BeginUnit(Unit(2));
    returned = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(returned);
  store->open = true;
  station.join();
  EXPECT_TRUE(sink.Flush(std::chrono::seconds(10)));
  EXPECT_EQ(sink.LastError(), "");
  {
    std::lock_guard hold(store->mutex);
    EXPECT_EQ(store->written, (std::vector<std::string>{"begin u0", "end u0", "begin u1", "end u1",
                                                         "begin u2"}));
  }
  {
    std::lock_guard lock(mutex);
    ASSERT_GE(messages.size(), 3u);
    EXPECT_NE(messages[0].find("units wait in memory"), std::string::npos) << messages[0];
    EXPECT_NE(messages[1].find("stations wait for it"), std::string::npos) << messages[1];
    EXPECT_NE(messages.back().find("takes units again"), std::string::npos) << messages.back();
  }
  {
    QueuedUnitSink closing(std::make_unique<GateStore>(), say);
    closing.BeginUnit(Unit(1));
    closing.EndUnit(Unit(1));
  }
  std::lock_guard lock(mutex);
  ASSERT_FALSE(messages.empty());
  EXPECT_NE(messages.back().find("2 unit operations were not recorded"), std::string::npos)
      << messages.back();
}

// CFX messages as receivers read them: text forms, every message the publisher builds checked
// against the table of fields and shown as the tail shows it, and the table itself catching
// what receivers would reject.
#include "amqp_url.h"
#include "cfx_format.h"
#include "cfx_sample.h"
#include "cfx_schema.h"
#include "tail_line.h"

#include <gtest/gtest.h>

namespace qrx::cfx {
namespace {

using qrx::testing::KeepingOutlet;
using qrx::testing::SampleUnit;

TEST(CfxText, DateTimesTimeSpansAndUrls) {
  const int64_t t = 1776686607512000; // 2026-04-20T12:03:27.512Z
  EXPECT_EQ(CfxFormat::DateTimeWithOffset(t, 120), "2026-04-20T14:03:27.512+02:00");
  EXPECT_EQ(CfxFormat::DateTimeWithOffset(t, 0), "2026-04-20T12:03:27.512Z");
  EXPECT_EQ(CfxFormat::DateTimeWithOffset(t - 512000 + 1, -330), "2026-04-20T06:33:27.000001-05:30");
  EXPECT_EQ(CfxFormat::DateTimeWithOffset(0, 60), "1970-01-01T01:00:00+01:00");
  EXPECT_EQ(CfxFormat::TimeSpan(60000000), "00:01:00");
  EXPECT_EQ(CfxFormat::TimeSpan(192500000), "00:03:12.5000000");
  EXPECT_EQ(CfxFormat::TimeSpan(-(86400LL + 7200) * 1000000 - 1), "-1.02:00:00.0000010");
  EXPECT_TRUE(CfxFormat::IsGuid(CfxFormat::NewGuid()));
  EXPECT_FALSE(CfxFormat::IsGuid("172DD34A-7884-4A3E-B33A-ACADA1DDDF91"));

  // Host and port, address, user and password of each URL, or why it is refused.
  const std::pair<const char *, const char *> urls[] = {
      {"amqp://127.0.0.1:5672/queue/cfx", "127.0.0.1:5672 /queue/cfx  "},
      {"amqp://mes%40site:p%3Ass@broker/exchange/cfx", "broker:5672 /exchange/cfx mes@site p:ss"},
      {"amqps://[::1]:5671/Test.MES.1", "[::1]:5671 Test.MES.1  "},
      {"amqp://host", "host:5672   "},
      {"http://host/queue/cfx", "not an amqp:// or amqps:// URL"},
      {"amqp://host:99999/queue/cfx", "the port is not a number"},
      {"amqp://:5672/q", "no host"},
      {"amqp://u:%zz@host/q", "bad %-escape"},
  };
  for (const auto &[text, expected] : urls) {
    AmqpUrl url;
    std::string error;
    const std::string got = AmqpUrl::Parse(text, &url, &error)
                                ? url.HostPort() + " " + url.Address() + " " + url.user + " " + url.password
                                : "refused: " + error;
    if (got.rfind("refused: ", 0) == 0) {
      EXPECT_NE(got.find(expected), std::string::npos) << text << ": " << got;
    } else {
      EXPECT_EQ(got, expected) << text;
    }
    EXPECT_EQ(url.Shown().find(":p%3Ass"), std::string::npos) << text; // never shows the password
  }
}

// Everything a collector's publisher sends in one station's life with the unit.
std::vector<Json> OneStationsLife(const store::UnitRecord &unit) {
  auto keep = std::make_unique<KeepingOutlet>();
  KeepingOutlet *kept = keep.get();
  CfxPublisher::Settings settings;
  settings.handle = "Acme.FT3000.SN0042";
  settings.heartbeat = std::chrono::hours(1);
  CfxPublisher publisher(settings, std::move(keep));
  publisher.OnCollectorStarted();
  publisher.OnStationState(3, StationState::Starting);
  publisher.OnFault(3, "PLUGIN_LOAD", "cannot load .\\Plugins\\BIQRX.dll");
  publisher.OnStationState(4, StationState::FailedToStart, "InitQRXInterface returned 1");
  store::UnitRecord header = unit;
  header.serialNumber.clear(); // not yet known at the start
  header.steps.clear();
  header.items.clear();
  header.identities.clear();
  publisher.OnUnitStarted(header);
  publisher.OnUnitEnded(unit);
  publisher.OnFaultCleared(3, "PLUGIN_LOAD");
  publisher.OnStationState(3, StationState::Ended);
  publisher.OnCollectorStopping();
  return kept->kept;
}

const Json *Find(const std::vector<Json> &all, const std::string &name, int nth = 0) {
  for (const Json &e : all)
    if (e["MessageName"] == name && nth-- == 0) return &e;
  return nullptr;
}

TEST(CfxMessages, EveryMessageMatchesTheTableWhichCatchesWhatReceiversReject) {
  const store::UnitRecord sample = SampleUnit("X1-2026-000123", 3);
  const std::vector<Json> all = OneStationsLife(sample), again = OneStationsLife(sample);
  // Built again from the same record (a collector reading a journal again after a crash): the
  // unit's messages are the same, ids included.
  ASSERT_EQ(all.size(), again.size());
  for (size_t i = 0; i < all.size(); ++i) {
    if (all[i]["MessageName"].get<std::string>().find(".Production.") != std::string::npos) {
      EXPECT_EQ(all[i], again[i]);
    }
  }
  std::vector<std::string> sent;
  for (const Json &e : all) {
    EXPECT_EQ(CfxSchema::Check(e), std::vector<std::string>()) << e.dump(1);
    EXPECT_TRUE(CfxSchema::Knows(e["MessageName"])) << e["MessageName"];
    sent.push_back(e["MessageName"].get<std::string>().substr(e["MessageName"].get<std::string>().rfind('.') + 1));
  }
  const std::vector<std::string> expected = {
      "EndpointConnected", "Heartbeat", "StationStateChanged", "FaultOccurred",
      "StationStateChanged", "WorkStarted", "StationStateChanged", "UnitsTested",
      "UnitsPersonalized", "WorkCompleted", "StationStateChanged", "FaultCleared",
      "StationStateChanged", "EndpointShuttingDown"};
  EXPECT_EQ(sent, expected);
  // What people watching the bus see of them, one line each.
  std::string lines;
  for (const Json &e : all) lines += TailLine::Format(e) + "\n";
  for (const char *shown : {" Acme.FT3000.SN0042 UnitsTested X1-2026-000123 Failed tests 3 (1 failed) measurements 4 tx ",
                            " UnitsPersonalized X1-2026-000123 Serial Number=X1-2026-000123 IMEI=356938035643809 IMEI2=",
                            " WorkCompleted X1-2026-000123 Failed tx ", " StationStateChanged 1100 -> 2200"})
    EXPECT_NE(lines.find(shown), std::string::npos) << shown << " in\n" << lines;
  EXPECT_EQ(lines.find("[!]"), std::string::npos) << lines;

  const Json &started = (*Find(all, "CFX.Production.WorkStarted"))["MessageBody"];
  const Json &tested = (*Find(all, "CFX.Production.TestAndInspection.UnitsTested"))["MessageBody"];
  const Json &personalized = (*Find(all, "CFX.Production.Assembly.UnitsPersonalized"))["MessageBody"];
  const Json &completed = (*Find(all, "CFX.Production.WorkCompleted"))["MessageBody"];
  // One transaction per unit; the serial named at the end since the start did not know it.
  EXPECT_EQ(tested["TransactionId"], started["TransactionID"]);
  EXPECT_EQ(personalized["TransactionId"], started["TransactionID"]);
  EXPECT_EQ(completed["TransactionID"], started["TransactionID"]);
  EXPECT_EQ(completed["PrimaryIdentifier"], "X1-2026-000123");
  EXPECT_EQ(completed["Result"], "Failed");
  EXPECT_EQ(completed["Units"][0]["Status"], "Fail");
  // Tests by step, items as measurements with their limits, items outside steps last.
  const Json &unit = tested["TestedUnits"][0];
  EXPECT_EQ(unit["OverallResult"], "Failed");
  ASSERT_EQ(unit["Tests"].size(), 3u);
  EXPECT_EQ(unit["Tests"][0]["TestName"], "BATTERY_CHARGE");
  EXPECT_EQ(unit["Tests"][0]["TestProcedure"], "BATTERY_CHARGE(1, 62, 5)");
  EXPECT_EQ(unit["Tests"][1]["Result"], "Failed");
  EXPECT_EQ(unit["Tests"][1]["Comments"], "phone_line.seq:7 STANDBY_CURRENT -> 3: out of limits");
  const Json &value = unit["Tests"][0]["Measurements"][1]["MeasuredValue"];
  EXPECT_EQ(value.dump(), "{\"Value\":28302.0,\"ValueUnits\":null,\"ExpectedValue\":null,"
                          "\"ExpectedValueUnits\":null,\"MinimumAcceptableValue\":3.7,"
                          "\"MinimumAcceptableValueUnits\":null,\"MaximumAcceptableValue\":4.2,"
                          "\"MaximumAcceptableValueUnits\":null}");
  EXPECT_EQ(unit["Tests"][0]["Measurements"][1]["Sequence"], 2);
  EXPECT_TRUE(unit["Tests"][1]["Measurements"][0]["MeasuredValue"]["MaximumAcceptableValue"].is_null());
  EXPECT_EQ(unit["Tests"][2]["Measurements"][0]["$type"], "CFX.Structures.TextMeasurement, CFX");
  // Identities written successfully; the second IMEI as IMEI2; reads and failed writes left out.
  Json names = Json::array();
  for (const Json &c : personalized["PersonalizedUnits"][0]["Characteristics"])
    names.push_back(c["Name"].get<std::string>() + "=" + c["Value"].get<std::string>());
  EXPECT_EQ(names.dump(), "[\"Serial Number=X1-2026-000123\",\"IMEI=356938035643809\","
                          "\"IMEI2=356938035643817\",\"MAC Address=3C-5A-B4-01-23-45\"]");
  // States: testing, then awaiting a unit with how long the test took; a failed start with
  // its fault.
  const Json &toTesting = (*Find(all, "CFX.ResourcePerformance.StationStateChanged", 2))["MessageBody"];
  EXPECT_EQ(toTesting["NewState"], "1100");
  const Json &toIdle = (*Find(all, "CFX.ResourcePerformance.StationStateChanged", 3))["MessageBody"];
  EXPECT_EQ(toIdle["OldState"], "1100");
  EXPECT_EQ(toIdle["NewState"], "2200");
  EXPECT_EQ(toIdle["OldStateDuration"], "00:00:27.5120000");
  const Json &failed = (*Find(all, "CFX.ResourcePerformance.StationStateChanged", 1))["MessageBody"];
  EXPECT_EQ(failed["NewState"], "5000");
  EXPECT_EQ(failed["RelatedFault"]["Description"], "InitQRXInterface returned 1");
  EXPECT_EQ((*Find(all, "CFX.ResourcePerformance.FaultCleared"))["MessageBody"]["FaultOccurrenceId"],
            (*Find(all, "CFX.ResourcePerformance.FaultOccurred"))["MessageBody"]["Fault"]["FaultOccurrenceId"]);

  // The table catches what receivers would reject, and the tail marks it.
  struct Fault {
    const char *what;
    std::function<void(Json &)> spoil;
    const char *problem;
  } faults[] = {
      {"no $type", [](Json &e) { e["MessageBody"].erase("$type"); }, "\"$type\" is not the first property"},
      {"Id for ID", [](Json &e) {
         Json body = Json::object();
         for (auto &[k, v] : e["MessageBody"].items()) body[k == "TransactionId" ? "TransactionID" : k] = v;
         e["MessageBody"] = body;
       }, "property 1 is \"TransactionID\", expected \"TransactionId\""},
      {"enum number", [](Json &e) { e["MessageBody"]["TestMethod"] = 4; }, "4 is not a TestMethod name"},
      {"integer value", [](Json &e) {
         e["MessageBody"]["TestedUnits"][0]["Tests"][0]["Measurements"][0]["MeasuredValue"]["Value"] = 3;
       }, "is not a number with a decimal point"},
      {"upper-case guid", [](Json &e) { e["UniqueID"] = "172DD34A-7884-4A3E-B33A-ACADA1DDDF91"; }, "UniqueID: is not a lower-case GUID"},
      {"no offset", [](Json &e) { e["TimeStamp"] = "2026-04-20T14:03:27.512"; }, "TimeStamp: is not a date-time"},
      {"null result", [](Json &e) { e["MessageBody"]["TestedUnits"][0]["OverallResult"] = nullptr; }, "OverallResult: is null"},
      {"measurement without $type", [](Json &e) {
         e["MessageBody"]["TestedUnits"][0]["Tests"][0]["Measurements"][0].erase("$type");
       }, "has no \"$type\""},
  };
  for (const Fault &f : faults) {
    Json spoilt = *Find(all, "CFX.Production.TestAndInspection.UnitsTested");
    f.spoil(spoilt);
    const std::vector<std::string> problems = CfxSchema::Check(spoilt);
    ASSERT_FALSE(problems.empty()) << f.what;
    EXPECT_NE(problems.front().find(f.problem), std::string::npos) << f.what << ": " << problems.front();
    EXPECT_NE(TailLine::Format(spoilt).find(" [!] " + problems.front()), std::string::npos) << f.what;
  }
}

} // namespace
} // namespace qrx::cfx

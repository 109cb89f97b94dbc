// SPDX-License-Identifier: GPL-3.0-or-later
// What a technician takes home, through the window's File menu against the
// simulated unit on a fake clock: the unit report written and read back, a
// report's settings put back onto a unit that holds others, a report of
// another unit, and the value log across a silence of the unit.

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringList>
#include <QTest>
#include <algorithm>
#include <bit>
#include <string>
#include <vector>

#include "support/every_setting.h"
#include "support/fake_file_dialogs.h"
#include "support/operator_input.h"
#include "support/temp_folder.h"
#include "support/window_fixture.h"
#include "unit/register_map.h"
#include "unit/unit_report.h"

namespace {

using Requests = std::vector<std::string>;

// Hold sends this ahead of each register it sets, and the apply test expects the same code in the
// window's own writes. Start leaves the unlock code in StartupSettings at its default, so both
// sides agree on it.
constexpr uint16_t kUnlock = reg::kDefaultWriteUnlockCode;

// A unit's settings as the tests put them into the simulated unit.
struct HeldSettings {
    // A bit per input, input 1 in bit 0: 5 is binary 101, which the window lists as DigIn 1 and
    // DigIn 3. The output mask below works the same way, so 1 is DigOut 1 alone.
    uint16_t digInInvert = 0;
    uint16_t digOutInvert = 0;
    // 4250 stands for 42.5 s. The configuration tab works in seconds, so a held 4200 appears there
    // as "42".
    uint16_t timeout = 1000;  // hundredths
    uint16_t debounce = 300;
    uint16_t pcorSource = 0;
    uint16_t pcorSlave = 1;
    float at4mA = 1.0f;
};

// Start comes first in a test: Hold, SaveReportAs and ApplyFrom all use the window or the unit it
// creates. Hold then changes the unit behind the window's back, the menu helpers run an action
// with the file dialog's answer already set, and the test compares files, recorded requests,
// dialogs and registers with what was held.
class TakeHomeTest : public ::testing::Test {
protected:
    // The settings are given directly rather than read from the settings file, but the paths still
    // point into folder_. A second Start in the same test therefore finds the file the first
    // window left. The ticks at the end let the window poll the unit before a test acts on it.
    TFmain& Start(uint16_t unitType = 10008) {
        f_.paths = DeriveExePaths(folder_.PathOf("tool"));
        StartupSettings settings;
        settings.rtuBaud = 57600;
        UnitConfig unit;
        unit.unitType = unitType;
        TFmain& window = f_.CreateOnSimulatedUnit(settings, unit);
        window.UseFileDialogs(files_);
        f_.Ticks(4);
        return window;
    }

    // Sets every field, defaults included, so Hold({}) puts the unit back to the default values
    // whatever it held before.
    void Hold(const HeldSettings& s) {
        // The unlock code goes ahead of each write, not once for the whole batch. The pressure's
        // two words go in one call and so need a single unlock.
        const auto write = [this](uint16_t reg, std::vector<uint16_t> words) {
            f_.Unit().Write(reg::kWriteUnlock, {kUnlock});
            f_.Unit().Write(reg, words);
        };
        write(reg::kDigInInvert, {s.digInInvert});
        write(reg::kDigOutInvert, {s.digOutInvert});
        write(reg::kFwdRevTimeout, {s.timeout});
        write(reg::kDebounce, {s.debounce});
        write(reg::kPcorSource, {s.pcorSource});
        write(reg::kPcorSlave, {s.pcorSlave});
        // The float travels as its IEEE 754 bit pattern, high word at the lower address: 2.5 is
        // 0x40200000, written as 0x4020 and then 0x0000.
        const auto bits = std::bit_cast<uint32_t>(s.at4mA);
        write(reg::kPressureAt4mA,
              {static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xFFFF)});
        // The window polls what the unit now holds.
        f_.Ticks(4);
    }

    // The path has to be set before the trigger, because the fake dialog answers with it while the
    // action runs. The tests pass "visit.txt" or plain "before" and find the readable data next to
    // it as "visit.json" or "before.json".
    void SaveReportAs(const std::string& path) {
        files_.saveAs = path;
        f_.Window().ReportMenu().SaveUnitReport1()->trigger();
    }

    // Only fills in the configuration tab. Nothing is written to the unit until the Apply button
    // is clicked.
    void ApplyFrom(const std::string& path) {
        files_.open = path;
        f_.Window().RestoreFromReport().ApplyFromReport1()->trigger();
    }

    // Makes a report file without going through the window, so a test can hand over contents that
    // the simulated unit would not give, such as a setting that was not read.
    std::string WriteReport(const UnitReport& report, const std::string& name) {
        const std::string path = folder_.PathOf(name);
        TempFolder::WriteFile(path, ReportJson(report).toStdString());
        return path;
    }

    UnitReport ReadBack(const std::string& path) {
        return ReadReportJson(QByteArray::fromStdString(TempFolder::ReadFile(path)));
    }

    // Serves as a sign of the outcome: loading a report brings this tab to the front, and an Apply
    // with everything confirmed leaves it again.
    bool OnConfigTab() const {
        return f_.Window().PageControl1()->currentWidget() == f_.Window().TSconfig();
    }

    // Declared before the fixture so that it is destroyed after it: the folder is still there
    // while the window goes.
    TempFolder folder_;
    WindowFixture f_;
    FakeFileDialogs files_;
};

// A report of the simulated unit's own serial, with every setting.
UnitReport ReportOfSimulatedUnit(uint16_t unitType) {
    // The serial is the simulated unit's own, so applying this report raises no question about
    // another unit unless a test changes the serial first.
    UnitReport report;
    report.takenAt = QDateTime(QDate(2024, 5, 17), QTime(14, 32, 5));
    report.toolVersion = "1.0.0.0";
    report.port = "/dev/ttyUSB0";
    report.baud = 57600;
    report.unitType = unitType;
    report.serialNumber = "001234-56789A";
    report.firmwareVersion = 10105;
    report.configCrc = 0;
    report.settings = EverySetting();
    return report;
}

TEST_F(TakeHomeTest, ReportOfTheSimulatedUnitIsWrittenAndReadsBackFieldByField) {
    TFmain& window = Start();
    // Each value differs from the default in HeldSettings, so a field that was dropped or left at
    // its default shows up in the comparison below.
    Hold({.digInInvert = 5,
          .digOutInvert = 1,
          .timeout = 4250,
          .debounce = 150,
          .pcorSource = 3,
          .pcorSlave = 12,
          .at4mA = 2.5f});
    // Throws away the requests made so far, so that the next TakeRequests returns only what saving
    // the report sent.
    f_.TakeRequests();

    SaveReportAs(folder_.PathOf("visit.txt"));

    // The settings are read afresh for the report, not taken from the window.
    const Requests sent = f_.TakeRequests();
    // Requests are recorded as text, "read", the first register, "x" and the count: "read 1006x2"
    // is two registers from 1006.
    const std::string infoRead = "read 1000x" + std::to_string(reg::kInfoCount);
    for (const std::string& read :
         {infoRead, std::string("read 1006x2"), std::string("read 1018x2")})
        EXPECT_NE(std::find(sent.begin(), sent.end(), read), sent.end()) << read;
    ASSERT_EQ(files_.suggestions.size(), 1u);
    EXPECT_NE(files_.suggestions[0].find("/001234-56789A-"), std::string::npos)
        << files_.suggestions[0];
    ASSERT_TRUE(QFileInfo::exists(QString::fromStdString(folder_.PathOf("visit.txt"))));
    EXPECT_NE(TempFolder::ReadFile(folder_.PathOf("visit.txt")).find("001234-56789A"),
              std::string::npos);

    const UnitReport report = ReadBack(folder_.PathOf("visit.json"));
    EXPECT_EQ(report.serialNumber, "001234-56789A");
    EXPECT_EQ(report.unitType, 10008);
    EXPECT_EQ(report.firmwareVersion, 10105u);
    EXPECT_EQ(report.port, WindowFixture::kSimDevice);
    EXPECT_EQ(report.baud, 57600u);
    const UnitSettings& s = report.settings;
    EXPECT_EQ(s[SettingId::InputInversion], 5);
    EXPECT_EQ(s[SettingId::OutputInversion], 1);
    EXPECT_EQ(s[SettingId::FwdRevTimeout], 4250);
    EXPECT_EQ(s[SettingId::Debounce], 150);
    EXPECT_EQ(s[SettingId::SlaveAddress], 1);
    EXPECT_EQ(s[SettingId::SourceChannel], 3);
    EXPECT_EQ(s[SettingId::PressureSlave], 12);
    // Floats are held as their bit pattern, so this compares exactly, with no rounding tolerance.
    EXPECT_EQ(s[SettingId::PressureAt4mA], SingleBits(2.5f));
    EXPECT_EQ(s[SettingId::Baud422], 6);
    ASSERT_TRUE(report.information.has_value());
    EXPECT_EQ(report.information->outputs[0].state, "CLOSED") << "output 1 inverted, not driven";
    EXPECT_TRUE(MissingFromReport(report).empty());
    EXPECT_TRUE(window.Status()->ReportLabel()->text().contains("visit.txt"));
    EXPECT_TRUE(f_.dialogs.errors.empty());
    EXPECT_TRUE(f_.dialogs.warnings.empty());
}

TEST_F(TakeHomeTest, NoUnitAnsweringWritesNoReportAndSaysSo) {
    TFmain& window = Start();
    // A share of the requests, from 0 to 1, that get no reply: 1 silences the unit completely.
    f_.Slave().Faults().silence = 1;

    SaveReportAs(folder_.PathOf("visit.txt"));

    // The unit is read before the file dialog opens. A path is waiting in saveAs, so a dialog
    // opened too early would have left a suggestion here.
    EXPECT_TRUE(files_.suggestions.empty()) << "nothing to save, so no file is asked for";
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(folder_.PathOf("visit.json"))));
    ASSERT_EQ(f_.dialogs.errors.size(), 1u);
    EXPECT_NE(f_.dialogs.errors[0].find("No unit answered"), std::string::npos);
    EXPECT_TRUE(window.Status()->ReportLabel()->text().contains("No report"));
}

TEST_F(TakeHomeTest, ReportPutsBackTheOldSettingsThroughApplyWithItsQuestionAndReadBacks) {
    TFmain& window = Start();
    const HeldSettings before{.digInInvert = 5,
                              .digOutInvert = 1,
                              .timeout = 4200,
                              .debounce = 150,
                              .pcorSource = 3,
                              .pcorSlave = 12,
                              .at4mA = 2.5f};
    Hold(before);
    SaveReportAs(folder_.PathOf("before"));
    // Someone changed the unit since; output 1 is no longer inverted, so
    // putting its inversion back closes its contact.
    Hold({});
    // Saving and polling have sent requests of their own; they are dropped here.
    f_.TakeRequests();

    ApplyFrom(folder_.PathOf("before.json"));

    ASSERT_TRUE(OnConfigTab());
    ASSERT_EQ(f_.dialogs.warnings.size(), 1u) << "the settings that differ, listed";
    const std::string& listed = f_.dialogs.warnings[0];
    for (const char* name : {"Input Inversion: DigIn 1, DigIn 3", "Output Inversion: DigOut 1",
                             "42 s", "150 ms", "channel 3", "2.5"})
        EXPECT_NE(listed.find(name), std::string::npos) << name << " in " << listed;
    const ConfigTabControls& c = window.Config();
    EXPECT_TRUE(c.CBinvdigin(1)->isChecked());
    EXPECT_TRUE(c.CBinvdigin(3)->isChecked());
    EXPECT_EQ(c.LEfwdrevtout->text(), "42");
    // Only settings that differ from the unit's are marked. Before was held with address 1 and so
    // is the unit now, which is why the address stays unmarked and is not written later.
    EXPECT_TRUE(window.ConfigPage().Edits().Marked(SettingId::FwdRevTimeout)) << "as if typed";
    EXPECT_TRUE(window.ConfigPage().Edits().Marked(SettingId::SourceChannel)) << "as if picked";
    EXPECT_FALSE(window.ConfigPage().Edits().Marked(SettingId::SlaveAddress)) << "the address was the same";
    EXPECT_FALSE(window.ConfigPage().Edits().Marked(SettingId::PressureRegister)) << "the register was the same";
    EXPECT_FALSE(c.Bapply->isHidden());
    // From here on the recorded requests are those of Apply alone, which the count of writes below
    // depends on.
    f_.TakeRequests();

    // Queued before the click, because the question is asked and answered while the click is being
    // handled; the checks follow without a further tick.
    f_.dialogs.answers = {true};
    QTest::mouseClick(c.Bapply, Qt::LeftButton);

    ASSERT_EQ(f_.dialogs.questions.size(), 1u);
    EXPECT_NE(f_.dialogs.questions[0].find("DigOut1"), std::string::npos);
    const Requests sent = f_.TakeRequests();
    const std::string unlock = "write " + std::to_string(kUnlock) + " to 1000";
    int writes = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
        // rfind with position 0 tests for a prefix. Unlock writes are skipped so that only writes
        // of settings are counted.
        if (sent[i].rfind("write ", 0) != 0 || sent[i] == unlock) continue;
        ++writes;
        // Stops the test before sent[i - 1] could wrap round at index 0.
        ASSERT_GT(i, 0u);
        EXPECT_EQ(sent[i - 1], unlock) << "each write behind its own unlock: " << sent[i];
    }
    // One for each field of HeldSettings, since all seven differ between before and the defaults.
    // The pressure counts once although it fills two registers.
    EXPECT_EQ(writes, 7);
    // The loop shows that each write has an unlock in front of it; equal counts show that no
    // unlock was sent without a write to follow.
    EXPECT_EQ(std::count(sent.begin(), sent.end(), unlock), writes);
    for (const char* readBack : {"read 1006x1", "read 1018x1", "read 1014x1"})
        EXPECT_NE(std::find(sent.begin(), sent.end(), readBack), sent.end()) << readBack;
    // front() is evaluated only when the check fails, so the empty list of a passing run is never
    // asked for its first element.
    EXPECT_TRUE(f_.dialogs.errors.empty()) << f_.dialogs.errors.front();

    UnitModel& unit = f_.Unit();
    // The inversions are written to one register and read back from another, unlike the timeout
    // and the settings after it, which are checked where they were written.
    EXPECT_EQ(unit.Register(reg::kDigInInvertRead + 1), 5);
    EXPECT_EQ(unit.Register(reg::kDigOutInvertRead + 1), 1);
    EXPECT_EQ(unit.Register(reg::kFwdRevTimeout), 4200);
    EXPECT_EQ(unit.Register(reg::kDebounce), 150);
    EXPECT_EQ(unit.Register(reg::kPcorSource), 3);
    EXPECT_EQ(unit.Register(reg::kPcorSlave), 12);
    EXPECT_EQ(std::bit_cast<float>(unit.Pair(reg::kPressureAt4mA)), 2.5f);
    EXPECT_FALSE(OnConfigTab()) << "all confirmed, back to the information tab";
}

TEST_F(TakeHomeTest, ReportOfAnotherSerialAsksFirst) {
    // Each answer gets a window, unit and folder of its own, so what Yes loads cannot show up in
    // the No run. The class's own members stay unused here.
    for (const bool answer : {false, true}) {
        SCOPED_TRACE(answer ? "Yes" : "No");
        WindowFixture fixture;
        TempFolder folder;
        FakeFileDialogs files;
        fixture.paths = DeriveExePaths(folder.PathOf("tool"));
        TFmain& window = fixture.CreateOnSimulatedUnit();
        window.UseFileDialogs(files);
        fixture.Ticks(4);
        UnitReport other = ReportOfSimulatedUnit(10008);
        other.serialNumber = "ABCDEF-123456";
        files.open = folder.PathOf("other.json");
        TempFolder::WriteFile(*files.open, ReportJson(other).toStdString());
        const QString timeoutBefore = window.Config().LEfwdrevtout->text();
        fixture.dialogs.answers = {answer};
        fixture.TakeRequests();

        window.RestoreFromReport().ApplyFromReport1()->trigger();

        ASSERT_EQ(fixture.dialogs.questions.size(), 1u);
        EXPECT_NE(fixture.dialogs.questions[0].find("ABCDEF-123456"), std::string::npos);
        EXPECT_NE(fixture.dialogs.questions[0].find("001234-56789A"), std::string::npos);
        // Holds for both answers: even after Yes the values are only loaded into the tab, and the
        // unit is not written.
        for (const std::string& request : fixture.TakeRequests())
            EXPECT_EQ(request.rfind("write", 0), std::string::npos) << request;
        const bool loaded = window.PageControl1()->currentWidget() == window.TSconfig();
        EXPECT_EQ(loaded, answer);
        if (answer) {
            // The timeout from EverySetting as the tab shows it, in seconds.
            EXPECT_EQ(window.Config().LEfwdrevtout->text(), "15");
            EXPECT_TRUE(window.ConfigPage().Edits().Marked(SettingId::PressureSlave));
        } else {
            EXPECT_FALSE(window.ConfigPage().HasUnappliedEdits()) << "No changes nothing";
            EXPECT_EQ(window.Config().LEfwdrevtout->text(), timeoutBefore);
            EXPECT_TRUE(fixture.dialogs.warnings.empty());
        }
    }
}

TEST_F(TakeHomeTest, ReportOfAnotherUnitTypeRestoresOnlyWhatThisTypeHasAndWhatWasRead) {
    TFmain& window = Start(10006);
    UnitReport report = ReportOfSimulatedUnit(10008);
    // An empty optional is how a report says that a setting was not read; a zero would be a value
    // to restore.
    report.settings[SettingId::FwdRevTimeout].reset();  // "not read" in the report
    // The tab shows what the unit holds; the report's value is not put there.
    const QString pcorSlaveBefore =
        QString::number(*window.Unit().settings[SettingId::PressureSlave].value);

    ApplyFrom(WriteReport(report, "newer-type.json"));

    ASSERT_TRUE(OnConfigTab());
    const ConfigEdits& tags = window.ConfigPage().Edits();
    // The one setting checked here that this type has, that the report holds and that differs from
    // the unit. The others fail one of these conditions and must stay unmarked, or Apply would
    // write them.
    EXPECT_TRUE(tags.Marked(SettingId::InputInversion));
    EXPECT_FALSE(tags.Marked(SettingId::FwdRevTimeout)) << "not read in the report, left alone";
    EXPECT_FALSE(tags.Marked(SettingId::Debounce));
    EXPECT_FALSE(tags.Marked(SettingId::SourceChannel));
    EXPECT_FALSE(tags.Marked(SettingId::PressureSlave));
    EXPECT_FALSE(tags.Marked(SettingId::Baud422));
    EXPECT_EQ(window.Config().Epcorslave->text(), pcorSlaveBefore);
    ASSERT_EQ(f_.dialogs.warnings.size(), 1u);
    const std::string& listed = f_.dialogs.warnings[0];
    EXPECT_NE(listed.find("not on this unit type: SS Debounce"), std::string::npos) << listed;
    EXPECT_NE(listed.find("not read in the report: Fwd/Rev"), std::string::npos) << listed;
}

TEST_F(TakeHomeTest, ValueLogRecordsAGapRowForEachUnansweredReadAndResumes) {
    TFmain& window = Start();
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1()->trigger();
    ASSERT_TRUE(window.LogMenu().Logging());
    EXPECT_EQ(window.Status()->LogLabel()->text().toStdString(),
              "Logging to " + folder_.PathOf("values.csv"));
    EXPECT_TRUE(window.LogMenu().StopLogging1()->isEnabled());

    f_.Ticks(4);
    // Three ticks of silence must give exactly three gap rows, which the pattern at the end checks
    // as "ggg".
    f_.Slave().Faults().silence = 1;
    f_.Ticks(3);
    f_.Slave().Faults().silence = 0;
    f_.Ticks(8);
    window.LogMenu().StopLogging1()->trigger();
    EXPECT_FALSE(window.LogMenu().Logging());
    EXPECT_FALSE(window.LogMenu().StopLogging1()->isEnabled());

    const std::string csv = TempFolder::ReadFile(folder_.PathOf("values.csv"));
    // The UTF-8 byte order mark. It is cut off below with substr(3), as otherwise the first column
    // would read as the mark followed by "Time".
    ASSERT_EQ(csv.rfind("\xEF\xBB\xBF", 0), 0u) << "a spreadsheet shows the degree sign";
    const QStringList lines = QString::fromStdString(csv.substr(3)).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 2);
    const QStringList header = lines[0].split(',');
    ASSERT_EQ(header.mid(0, 4), (QStringList{"Time", "Local Time", "Status", "S/No"}));
    QString statuses;
    for (const QString& line : lines.mid(1)) {
        const QStringList fields = line.split(',');
        // Empty fields are kept when a row is split, so a gap row must carry all its commas to
        // stay in line with the header.
        ASSERT_EQ(fields.size(), header.size()) << line.toStdString();
        if (fields[2] == "good") {
            statuses += 'o';
            EXPECT_EQ(fields[3], "001234-56789A");
        } else {
            statuses += 'g';
            EXPECT_EQ(fields[2], "no reply");
            // From the serial number on, a gap row is blank: the last good values are not
            // repeated.
            for (const QString& value : fields.mid(3))
                EXPECT_TRUE(value.isEmpty()) << line.toStdString();
        }
    }
    // Values before, one gap row per silent poll, values again.
    EXPECT_TRUE(statuses.contains(QRegularExpression(QStringLiteral("^o+gggo+$"))))
        << statuses.toStdString();
}

TEST_F(TakeHomeTest, ValueLogSaysWhenThePortWentAndWhenItCameBack) {
    TFmain& window = Start();
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1()->trigger();
    f_.Ticks(2);
    // The silence makes the first tick log "no reply" before the port is found missing. The four
    // ticks then give a single "port lost" row, not one for each tick.
    f_.Slave().Faults().silence = 1;  // the adapter is pulled: no reply, then no port
    f_.portPresent = false;
    f_.Ticks(4);
    f_.Slave().Faults().silence = 0;
    f_.portPresent = true;
    f_.Ticks(6);
    window.LogMenu().StopLogging1()->trigger();

    const std::string csv = TempFolder::ReadFile(folder_.PathOf("values.csv"));
    QString statuses;
    // Section 2 is the Status column. mid(1) drops the header together with the byte order mark,
    // so the mark needs no handling here.
    for (const QString& line : QString::fromStdString(csv).split('\n', Qt::SkipEmptyParts).mid(1))
        statuses += line.section(',', 2, 2) + "|";
    EXPECT_TRUE(statuses.contains(QRegularExpression(
        QStringLiteral("^(good\\|)+no reply\\|port lost\\|port back\\|(no reply\\|)*(good\\|)+$"))))
        << statuses.toStdString();
}

// The configuration tab pauses polling: the log says so instead of a silent hole.
TEST_F(TakeHomeTest, ValueLogSaysWhenPollingPaused) {
    TFmain& window = Start();
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1()->trigger();
    f_.Ticks(2);
    // Going to the tab and straight back, with no tick between, is enough for one "polling paused"
    // row. The log must then go on with good rows by itself.
    OperatorSelects(window.PageControl1(), window.TSconfig());
    OperatorSelects(window.PageControl1(), window.TSinfo());
    f_.Ticks(4);
    window.LogMenu().StopLogging1()->trigger();

    const std::string csv = TempFolder::ReadFile(folder_.PathOf("values.csv"));
    QString statuses;
    for (const QString& line : QString::fromStdString(csv).split('\n', Qt::SkipEmptyParts).mid(1))
        statuses += line.section(',', 2, 2) + "|";
    EXPECT_TRUE(statuses.contains(
        QRegularExpression(QStringLiteral("^(good\\|)+polling paused\\|(good\\|)+$"))))
        << statuses.toStdString();
}

// Each kind of file is asked for in the folder the last of its kind went to,
// also once the tool has been started again; the kinds keep apart.
TEST_F(TakeHomeTest, FileDialogsStartWhereTheLastFileOfTheirKindWent) {
    const std::string reports = folder_.PathOf("reports");
    const std::string logs = folder_.PathOf("logs");
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(reports)));
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(logs)));
    TFmain& first = Start();
    SaveReportAs(reports + "/visit.txt");
    files_.saveAs = logs + "/values.csv";
    first.LogMenu().LogValues1()->trigger();
    first.LogMenu().StopLogging1()->trigger();

    TFmain& again = Start();  // the tool started again, on the same settings file
    // Leaves out the first window's suggestions, so that entries 0 to 2 below are the report, the
    // log and the trend export, in the order they are asked for.
    files_.suggestions.clear();
    // A cancelled dialog still records the folder it was offered, so the folders can be checked
    // without writing further files.
    files_.saveAs.reset();  // each dialog cancelled
    again.ReportMenu().SaveUnitReport1()->trigger();
    again.LogMenu().LogValues1()->trigger();
    again.Trend1()->trigger();
    again.TrendView()->ExportCsvClick();
    files_.open.reset();
    again.RestoreFromReport().ApplyFromReport1Click();

    ASSERT_EQ(files_.suggestions.size(), 3u);
    EXPECT_EQ(files_.suggestions[0].rfind(reports + "/", 0), 0u) << files_.suggestions[0];
    EXPECT_EQ(files_.suggestions[1].rfind(logs + "/", 0), 0u) << files_.suggestions[1];
    // The trend export is a third kind of file and none has been saved, so it starts in the home
    // folder and not in that of the reports or logs.
    EXPECT_EQ(files_.suggestions[2].rfind(QDir::homePath().toStdString() + "/", 0), 0u)
        << "no export yet: " << files_.suggestions[2];
    ASSERT_FALSE(files_.openFolders.empty());
    EXPECT_EQ(files_.openFolders.back(), reports) << "reports are opened where they were saved";
    // The folders are kept in the settings file, which is how the second window knows them.
    const std::string ini = TempFolder::ReadFile(f_.paths.IniPath);
    EXPECT_NE(ini.find("[FOLDERS]"), std::string::npos) << ini;
}

TEST_F(TakeHomeTest, ClosingTheWindowEndsTheLogWithItsRowsWritten) {
    TFmain& window = Start();
    files_.saveAs = folder_.PathOf("values.csv");
    window.LogMenu().LogValues1()->trigger();
    f_.Ticks(4);

    // Logging is still on at this point. The file is read while the window object still exists, so
    // closing has to write the rows out, not the destructor.
    window.close();

    EXPECT_FALSE(window.LogMenu().Logging());
    const std::string csv = TempFolder::ReadFile(folder_.PathOf("values.csv"));
    EXPECT_NE(csv.find(",good,001234-56789A,"), std::string::npos) << csv;
}

}  // namespace

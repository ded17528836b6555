/*
 * Tests ParseCommandLine, which takes an argument list and a working folder and returns a
 * TCommandLineResult holding either Options (ConfigFile, LogDir, Check) or an exit code with text
 * for Out or Err. Each test builds a fresh Folder, replaces "<dir>" in the row's arguments with
 * the folder's path, and parses against that folder. Paths are compared after QDir::cleanPath. A
 * refusal must give exit code 2, one Err message ending in a newline, and nothing on Out; help and
 * version answers give exit code 0 with text on Out only. Permission cases run the parse as an
 * ordinary user through Unprivileged and give the owner back full rights before checking.
 */
#include "CommandLine.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A working folder with a configuration file, a log folder, a plain file and a folder named like
// a configuration.
struct Folder {
    // The directory is removed with the Folder, so each test row starts from the same fresh
    // layout.
    QTemporaryDir Dir;

    // Builds the layout the rows refer to. "logs" and "private/logs" are usable log folders, and
    // "Folder.ini" lets the parse be tested on a folder where a file is expected. mkpath makes
    // parent folders too, so "conf/acme" also creates "conf", which the permission rows lock.
    Folder() {
        QDir(Dir.path()).mkpath(QStringLiteral("logs"));
        QDir(Dir.path()).mkpath(QStringLiteral("conf/acme"));
        QDir(Dir.path()).mkpath(QStringLiteral("Folder.ini"));
        QDir(Dir.path()).mkpath(QStringLiteral("private/logs"));
        for (const char* name : {"conf/acme/Odolink.ini", "plain.txt"}) {
            QFile f(Dir.filePath(QString::fromLatin1(name)));
            // If the open fails the file is simply absent, and the accepted rows then fail with
            // "no such file" instead of passing.
            if (f.open(QIODevice::WriteOnly))
                f.write("[Configurari]\r\n");
        }
    }
    // Expected paths go through cleanPath so they match however the argument was written:
    // "./conf/../conf/acme/Odolink.ini" and "<dir>/logs/" become "<dir>/conf/acme/Odolink.ini" and
    // "<dir>/logs".
    QString Path(const QString& relative) const { return QDir::cleanPath(Dir.filePath(relative)); }
    // Placeholders "<dir>" in a test row stand for the folder.
    QStringList Expand(const QStringList& arguments) const {
        QStringList out;
        // Each argument is taken by value, so replace works on a copy and the row's own list is
        // left as it was.
        for (QString a : arguments)
            out << a.replace(QStringLiteral("<dir>"), Dir.path());
        return out;
    }
};

} // namespace

class TestCommandLine final : public QObject {
    Q_OBJECT
private slots:
    void accepted_data();
    void accepted();
    void refused_data();
    void refused();
    void refusedForAnOrdinaryUser_data();
    void refusedForAnOrdinaryUser();
    void answeredAtOnce_data();
    void answeredAtOnce();
    void check_data();
    void check();
};

void TestCommandLine::accepted_data() {
    QTest::addColumn<QStringList>("arguments");
    // An empty expected value means the option was not given, and the parsed field must then be a
    // null QString rather than the folder itself.
    QTest::addColumn<QString>("configFile"); // relative to the folder; empty: none
    QTest::addColumn<QString>("logDir");
    QTest::newRow("no arguments") << QStringList{} << QString() << QString();
    QTest::newRow("configuration, relative to the working folder")
        << QStringList{"--config", "conf/acme/Odolink.ini"} << "conf/acme/Odolink.ini" << QString();
    QTest::newRow("configuration, absolute, with =")
        << QStringList{"--config=<dir>/conf/acme/Odolink.ini"} << "conf/acme/Odolink.ini" << QString();
    QTest::newRow("log folder alone") << QStringList{"--log-dir", "logs"} << QString() << "logs";
    // Expects the trailing slash and the dot segments to be normalised away, and the options to be
    // accepted in either order.
    QTest::newRow("both, in either order")
        << QStringList{"--log-dir=<dir>/logs/", "--config", "./conf/../conf/acme/Odolink.ini"}
        << "conf/acme/Odolink.ini"
        << "logs";
}

void TestCommandLine::accepted() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, configFile);
    QFETCH(QString, logDir);
    const Folder folder;
    // The folder is passed as the working folder, so a relative argument such as
    // "conf/acme/Odolink.ini" resolves inside it and not in the process's current directory.
    const TCommandLineResult parse = ParseCommandLine(folder.Expand(arguments), folder.Dir.path());
    // On failure the parse's Err text is printed, so the reason for the refusal shows in the test
    // output.
    QVERIFY2(parse.Options.has_value(), qPrintable(parse.Err));
    QCOMPARE(parse.Options->ConfigFile, configFile.isEmpty() ? QString() : folder.Path(configFile));
    QCOMPARE(parse.Options->LogDir, logDir.isEmpty() ? QString() : folder.Path(logDir));
}

void TestCommandLine::refused_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message"); // "<dir>" is the folder
    // Argument errors add the usage line.
    const QString usage = u'\n' + CommandLineUsage();
    QTest::newRow("unknown argument")
        << QStringList{"--conf", "x"} << "odolink: unknown argument: --conf" + usage;
    QTest::newRow("a bare word") << QStringList{"Odolink.ini"}
                                 << "odolink: unknown argument: Odolink.ini" + usage;
    QTest::newRow("configuration without a value")
        << QStringList{"--config"} << "odolink: --config needs a value" + usage;
    QTest::newRow("empty log folder")
        << QStringList{"--log-dir="} << "odolink: --log-dir needs a value" + usage;
    QTest::newRow("configuration twice")
        << QStringList{"--config", "conf/acme/Odolink.ini", "--config", "conf/acme/Odolink.ini"}
        << "odolink: --config given twice" + usage;
    QTest::newRow("missing configuration") << QStringList{"--config", "conf/beta/Odolink.ini"}
                                           << "odolink: --config <dir>/conf/beta/Odolink.ini: no such file";
    QTest::newRow("configuration is a folder")
        << QStringList{"--config", "Folder.ini"}
        << "odolink: --config <dir>/Folder.ini: is a folder, not a file";
    QTest::newRow("missing log folder")
        << QStringList{"--log-dir", "logs/acme"} << "odolink: --log-dir <dir>/logs/acme: no such folder";
    QTest::newRow("log folder is a file")
        << QStringList{"--log-dir", "plain.txt"} << "odolink: --log-dir <dir>/plain.txt: is not a folder";
    QTest::newRow("log folder under /etc")
        << QStringList{"--log-dir", "/etc"} << "odolink: --log-dir /etc: run logs are not kept under /etc";
    // An unknown argument refuses the whole line even when --help is present. By contrast,
    // answeredAtOnce shows --help winning over known options.
    QTest::newRow("unknown wins over --help")
        << QStringList{"--help", "--nope"} << "odolink: unknown argument: --nope" + usage;
    // Qt's own options such as -platform are not removed before parsing, so they are refused like
    // any other unknown word.
    QTest::newRow("a Qt option is unknown too")
        << QStringList{"-platform", "offscreen"} << "odolink: unknown argument: -platform" + usage;
    // The log folder is checked only once the configuration is known to be good.
    QTest::newRow("configuration checked first")
        << QStringList{"--log-dir", "nowhere", "--config", "nothing.ini"}
        << "odolink: --config <dir>/nothing.ini: no such file";
}

void TestCommandLine::refused() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);
    const Folder folder;
    const TCommandLineResult parse = ParseCommandLine(folder.Expand(arguments), folder.Dir.path());
    QVERIFY(!parse.Options.has_value());
    QCOMPARE(parse.ExitCode, 2);
    // "<dir>" is filled in and the final newline added here, so the rows leave both out.
    QCOMPARE(parse.Err, message.replace(QStringLiteral("<dir>"), folder.Dir.path()) + u'\n');
    QCOMPARE(parse.Out, QString());
}

void TestCommandLine::refusedForAnOrdinaryUser_data() {
    QTest::addColumn<QStringList>("arguments");
    // Relative to the folder. shut set to false leaves a folder readable and enterable but not
    // writable; true removes every permission.
    QTest::addColumn<QString>("locked"); // made inaccessible before the parse
    QTest::addColumn<bool>("shut");      // a folder this user may not even enter
    QTest::addColumn<QString>("message");
    QTest::newRow("unreadable configuration")
        << QStringList{"--config", "conf/acme/Odolink.ini"} << "conf/acme/Odolink.ini" << false
        << "odolink: --config <dir>/conf/acme/Odolink.ini: cannot be read (Permission denied)";
    QTest::newRow("log folder that cannot be written")
        << QStringList{"--config", "conf/acme/Odolink.ini", "--log-dir", "logs"} << "logs" << false
        << "odolink: --log-dir <dir>/logs: the folder cannot be written";
    // Here "conf/acme" loses only its write bit. The configuration can still be read, but with no
    // --log-dir the run log would go beside it, which the parse must refuse.
    QTest::newRow("configuration's folder that cannot take the log")
        << QStringList{"--config", "conf/acme/Odolink.ini"} << "conf/acme" << false
        << "odolink: --config <dir>/conf/acme/Odolink.ini: the run log cannot be written beside it in "
           "<dir>/conf/acme (the folder cannot be written); give --log-dir";
    // The file is there, but hidden behind a folder: denied, not missing.
    QTest::newRow("configuration behind a folder that may not be entered")
        << QStringList{"--config", "conf/acme/Odolink.ini"} << "conf" << true
        << "odolink: --config <dir>/conf/acme/Odolink.ini: permission denied";
    QTest::newRow("log folder behind a folder that may not be entered")
        << QStringList{"--config", "conf/acme/Odolink.ini", "--log-dir", "private/logs"} << "private" << true
        << "odolink: --log-dir <dir>/private/logs: permission denied";
}

void TestCommandLine::refusedForAnOrdinaryUser() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, locked);
    QFETCH(bool, shut);
    QFETCH(QString, message);
    const Folder folder;
    // Skipped when, as the message says, the test runs as root and no ordinary user can reach the
    // folder.
    if (!Unprivileged::Available(folder.Dir.path()))
        QSKIP("running as root, and no ordinary user can reach the test folder");
    // The hand-over must succeed before the permissions are changed; otherwise the row would test
    // nothing.
    QVERIFY(Unprivileged::HandOver(folder.Dir.path()));
    const QString path = folder.Path(locked);
    const bool isDir = QFileInfo(path).isDir();
    // Example: "logs" with shut false becomes read and execute for the owner only, so it can be
    // entered but not written. "conf" with shut true gets no permissions, so
    // "conf/acme/Odolink.ini" cannot be reached. A plain file always gets none.
    QVERIFY(QFile::setPermissions(path, isDir && !shut ? QFile::ReadOwner | QFile::ExeOwner
                                                       : QFileDevice::Permissions()));
    // Declared outside the block so the result outlives the Scope below.
    TCommandLineResult parse;
    {
        // Holds the ordinary user's identity only for the parse; it ends with the block, before
        // the rights are restored.
        const Unprivileged::Scope user;
        parse = ParseCommandLine(folder.Expand(arguments), folder.Dir.path());
    }
    // Restored before any check, so a failing check cannot leave locked folders behind when the
    // QTemporaryDir removes the tree.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QVERIFY(!parse.Options.has_value());
    QCOMPARE(parse.ExitCode, 2);
    QCOMPARE(parse.Err, message.replace(QStringLiteral("<dir>"), folder.Dir.path()) + u'\n');
}

void TestCommandLine::answeredAtOnce_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("outStart");
    QTest::newRow("--help") << QStringList{"--help"} << "Usage: odolink ";
    QTest::newRow("-h") << QStringList{"-h"} << "Usage: odolink ";
    // Only the start is checked, so any version beginning with 1. passes.
    QTest::newRow("--version") << QStringList{"--version"} << "odolink 1.";
    // --help is answered even with --check and a configuration that does not exist, so no file is
    // checked before the answer.
    QTest::newRow("--help wins over the rest")
        << QStringList{"--check", "--config", "nothing.ini", "--help"} << "Usage: odolink ";
}

void TestCommandLine::answeredAtOnce() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, outStart);
    const Folder folder;
    const TCommandLineResult parse = ParseCommandLine(folder.Expand(arguments), folder.Dir.path());
    QVERIFY(!parse.Options.has_value());
    QCOMPARE(parse.ExitCode, 0);
    QVERIFY2(parse.Out.startsWith(outStart) && parse.Out.endsWith(u'\n'), qPrintable(parse.Out));
    QCOMPARE(parse.Err, QString());
}

void TestCommandLine::check_data() {
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("configFile");
    QTest::newRow("alone") << QStringList{"--check"} << QString();
    // --check may come after --config and still keeps the configuration path.
    QTest::newRow("with a configuration")
        << QStringList{"--config", "conf/acme/Odolink.ini", "--check"} << "conf/acme/Odolink.ini";
}

void TestCommandLine::check() {
    QFETCH(QStringList, arguments);
    QFETCH(QString, configFile);
    const Folder folder;
    const TCommandLineResult parse = ParseCommandLine(folder.Expand(arguments), folder.Dir.path());
    QVERIFY2(parse.Options.has_value(), qPrintable(parse.Err));
    QVERIFY(parse.Options->Check);
    QCOMPARE(parse.Options->ConfigFile, configFile.isEmpty() ? QString() : folder.Path(configFile));
    // An empty argument list leaves Check false. This call uses ParseCommandLine's default for its
    // second argument.
    QVERIFY(!ParseCommandLine({}).Options->Check);
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"

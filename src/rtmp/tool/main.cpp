// zorvel-rtmp: a command-line tool for people who debug RTMP servers.
#include "amf0command.h"
#include "amfjson.h"
#include "connectrun.h"
#include "playrun.h"
#include "publishrun.h"
#include "toolarguments.h"
#include "tooloutput.h"

#include <QCoreApplication>
#include <QFile>
#include <QLoggingCategory>

#include <cstdio>

namespace {

// Keep this text in step with the option table and the default seconds in runNetwork, and with the
// return codes below; nothing ties them together.
const char Usage[] = R"(Usage: zorvel-rtmp COMMAND ...

  amf0 decode [--hex] [FILE]
      Prints the AMF0 values of FILE (or standard input) as a JSON array, one element per
      value. --hex reads hexadecimal text instead of bytes.
  amf0 encode [--hex] [FILE]
      Turns a JSON array back into AMF0 bytes on standard output (--hex: as hexadecimal).
  connect URL [JSON] [--seconds N] [--call METHOD JSON]... [--shared-object NAME]...
      Connects with the extra connect arguments of the JSON array, makes the calls, follows
      the shared objects, and prints the status codes and every call the server makes for N
      seconds (default 5).
  play URL NAME [--seconds N] [--buffer S] [--flv FILE] [--args JSON]
      Plays a stream for N seconds (default 10) with a buffer of S seconds (default 1),
      prints its status codes and data messages, then the message counts and codec ids of
      video and audio; --flv records what arrived.
  publish URL NAME --flv FILE [--args JSON]
      Publishes the tags of an FLV file as a live stream, in real time.

URLs look like rtmp://host[:port]/app[/instance]. JSON uses the AMF forms of the amf0
commands: {"$undefined":true}, {"$ecma":{...}}, {"$date":ms}, ...
Exit status: 0 on success, 1 when the server or the input failed, 2 on bad usage.
)";

// Returns the exit status for bad usage, so a caller can report and leave in one statement.
int usageError(const QString &message) {
    tooloutput::error(message);
    std::fputs(Usage, stderr);
    return 2;
}

// Loads the whole input into memory. No argument or a lone "-" selects standard input; the caller
// has already refused more than one argument.
bool readInput(const QStringList &positional, QByteArray *out) {
    QFile file;
    const bool stdinInput = positional.isEmpty() || positional.first() == QLatin1String("-");
    // The comma expression sets the file name before the open in the same condition, so both
    // sources share one error path.
    if (stdinInput ? !file.open(stdin, QIODevice::ReadOnly)
                   : (file.setFileName(positional.first()), !file.open(QIODevice::ReadOnly))) {
        tooloutput::error(QStringLiteral("cannot read %1")
                              .arg(stdinInput ? "standard input" : positional.first()));
        return false;
    }
    *out = file.readAll();
    return true;
}

// Runs without the event loop: the input is read, converted and written in one pass, and the
// result is the exit status.
int runAmf0(const QStringList &args) {
    ToolArguments parsed;
    if (!parsed.parse(args, {{"--hex", 0}}))
        return usageError(parsed.error());
    QStringList positional = parsed.positional();
    if (positional.isEmpty())
        return usageError(QStringLiteral("amf0 needs decode or encode"));
    const QString mode = positional.takeFirst();
    if ((mode != QLatin1String("decode") && mode != QLatin1String("encode")) ||
        positional.size() > 1)
        return usageError(QStringLiteral("amf0 decode|encode [--hex] [FILE]"));
    QByteArray input;
    // An unreadable input gives 1, not 2: the command line itself was well formed.
    if (!readInput(positional, &input))
        return 1;
    QString error;
    const QByteArray output = mode == QLatin1String("decode")
                                  ? amf0command::decode(input, parsed.has("--hex"), &error)
                                  : amf0command::encode(input, parsed.has("--hex"), &error);
    // An empty error string is what counts as success here. The check comes before the write, so a
    // failed conversion puts nothing on standard output.
    if (!error.isEmpty()) {
        tooloutput::error(error);
        return 1;
    }
    // Written by length, because AMF0 bytes can contain zeros that would end a C string.
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    return 0;
}

// A JSON array of values, for connect arguments and call arguments.
bool jsonList(const QString &text, QList<rtmp::AmfValue> *out, QString *error) {
    const auto value = rtmp::amfFromJson(text.toUtf8(), error);
    if (!value)
        return false;
    // Valid JSON is not enough: a lone object such as {"a":1} is refused, as the callers need a
    // list of arguments.
    if (!value->isStrictArray()) {
        *error = QStringLiteral("expected a JSON array: %1").arg(text);
        return false;
    }
    *out = value->items();
    return true;
}

// Accepts 0 to 86400, zero included. The upper bound keeps later products in range: 86400 * 1000
// milliseconds still fits an int. "nan" and "inf" fail the comparisons. The target is overwritten
// even on failure, so callers must not use it then.
bool positiveNumber(const QString &text, double *out) {
    bool ok = false;
    *out = text.toDouble(&ok);
    return ok && *out >= 0 && *out <= 86400;
}

// Runs the event loop until the run reports its exit code. It is a template because each run class
// declares its own finished signal. The queued connection lets the code that emits the signal
// return before the application is told to exit.
template <typename Run> int exec(QCoreApplication &app, Run *run) {
    QObject::connect(
        run, &Run::finished, &app, [&app](int code) { app.exit(code); }, Qt::QueuedConnection);
    return app.exec();
}

// Parses the options shared by connect, play and publish, then builds the options of one run and
// hands it to exec. Each run is a child of app, which lives in main, so it outlasts the event loop
// and is deleted with the application.
int runNetwork(QCoreApplication &app, const QString &command, const QStringList &args) {
    ToolArguments parsed;
    // The number is how many arguments follow the option. parse() guarantees that many, which is
    // why the indexes into the values below need no checks.
    const QHash<QString, int> known{{"--seconds", 1}, {"--call", 2}, {"--shared-object", 1},
                                    {"--buffer", 1},  {"--flv", 1},  {"--args", 1}};
    if (!parsed.parse(args, known))
        return usageError(parsed.error());
    const QStringList positional = parsed.positional();
    QString error;
    QList<rtmp::AmfValue> connectArgs;
    // The default holds unless --seconds is given; publish does not use it, as the file sets its
    // length.
    double seconds = command == QLatin1String("play") ? 10 : 5;
    if (parsed.has("--seconds") && !positiveNumber(parsed.value("--seconds"), &seconds))
        return usageError(QStringLiteral("--seconds needs a number of seconds"));

    // connect takes its extra arguments as an optional second positional, unlike play and publish,
    // which take them from --args. It is therefore handled before --args is looked at.
    if (command == QLatin1String("connect")) {
        if (positional.isEmpty() || positional.size() > 2)
            return usageError(QStringLiteral("connect URL [JSON]"));
        ConnectRun::Options options;
        options.url = positional.at(0);
        if (positional.size() == 2 && !jsonList(positional.at(1), &options.args, &error))
            return usageError(error);
        // Fractions are cut off: 2.9 runs for 2 seconds.
        options.seconds = int(seconds);
        // allValues() gives the uses in command-line order, so the calls are listed as the user
        // typed them. Each use holds the method, then its JSON arguments.
        for (const QStringList &call : parsed.allValues("--call")) {
            QList<rtmp::AmfValue> callArgs;
            if (!jsonList(call.at(1), &callArgs, &error))
                return usageError(error);
            options.calls.append({call.at(0), callArgs});
        }
        for (const QStringList &so : parsed.allValues("--shared-object"))
            options.sharedObjects.append(so.at(0));
        auto *run = new ConnectRun(options, &app);
        run->start();
        return exec(app, run);
    }

    if (parsed.has("--args") && !jsonList(parsed.value("--args"), &connectArgs, &error))
        return usageError(error);
    // This check serves both remaining commands, since each needs exactly a URL and a stream name.
    if (positional.size() != 2)
        return usageError(QStringLiteral("%1 URL NAME").arg(command));
    if (command == QLatin1String("play")) {
        PlayRun::Options options;
        options.url = positional.at(0);
        options.name = positional.at(1);
        options.args = connectArgs;
        options.seconds = int(seconds);
        options.flvPath = parsed.value("--flv");
        // Without --buffer the default in PlayRun::Options stands.
        if (parsed.has("--buffer") &&
            !positiveNumber(parsed.value("--buffer"), &options.bufferSeconds))
            return usageError(QStringLiteral("--buffer needs a number of seconds"));
        auto *run = new PlayRun(options, &app);
        // A false start means the recording file could not be opened. The event loop is then never
        // entered.
        if (!run->start(&error)) {
            tooloutput::error(error);
            return 1;
        }
        return exec(app, run);
    }
    // Only publish gets here: main passes on three commands, and the other two have returned.
    PublishRun::Options options;
    options.url = positional.at(0);
    options.name = positional.at(1);
    options.args = connectArgs;
    options.flvPath = parsed.value("--flv");
    if (options.flvPath.isEmpty())
        return usageError(QStringLiteral("publish needs --flv FILE"));
    auto *run = new PublishRun(options, &app);
    if (!run->start(&error)) {
        tooloutput::error(error);
        return 1;
    }
    return exec(app, run);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // The tool prints what matters itself; the library's own notes stay for QT_LOGGING_RULES.
    if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
        QLoggingCategory::setFilterRules(QStringLiteral("zorvel.*.info=false"));
    // Drops the program name, so the first entry is the command.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") ||
        args.first() == QLatin1String("-h")) {
        // Help that was asked for is normal output with status 0; a call without arguments is a
        // usage mistake, so the same text goes to standard error with status 2.
        std::fputs(Usage, args.isEmpty() ? stderr : stdout);
        return args.isEmpty() ? 2 : 0;
    }
    const QString command = args.takeFirst();
    if (command == QLatin1String("amf0"))
        return runAmf0(args);
    if (command == QLatin1String("connect") || command == QLatin1String("play") ||
        command == QLatin1String("publish"))
        return runNetwork(app, command, args);
    return usageError(QStringLiteral("unknown command %1").arg(command));
}

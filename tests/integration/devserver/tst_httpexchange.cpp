// The development server's HTTP handling from a buffer, without sockets: every request in
// the input bytes answered in order, and each malformed or oversized one refused with its
// status before any handler sees it.
#include "bodybudget.h"
#include "httpexchange.h"

#include <QTest>

using devserver::BodyBudget;
using devserver::HttpExchange;
using devserver::HttpLimits;
using devserver::HttpRequest;
using devserver::HttpResponse;

namespace {

// Answers "METHOD target body-size" for every request, and counts them.
struct EchoHandler {
    // Requests are kept in order of arrival, so a test can check both how many reached the handler
    // and what each one held.
    QList<HttpRequest> seen;
    HttpResponse operator()(const HttpRequest &r) {
        seen.append(r);
        return HttpResponse::text(200, r.method + ' ' + r.target + ' ' +
                                           QByteArray::number(r.body.size()));
    }
};

// Lists the status codes in order: in "HTTP/1.1 200 OK" the prefix takes 9 characters and the next
// 3 give 200. It scans bodies as well as heads, so it counts correctly only while no body contains
// "HTTP/1.1 ". An interim 100 would be listed too.
QList<int> statuses(const QByteArray &output) {
    QList<int> out;
    for (qsizetype at = output.indexOf("HTTP/1.1 "); at >= 0;
         at = output.indexOf("HTTP/1.1 ", at + 1))
        out.append(output.mid(at + 9, 3).toInt());
    return out;
}

// The limits are small so that short inputs can pass them. The rows of requests_data() depend on
// these values, such as a declared length of 101 against the cap of 100, so change them together.
HttpLimits smallLimits() {
    HttpLimits limits;
    limits.maxHeaderBytes = 512;
    limits.maxHeaderLines = 8;
    limits.maxBodyBytes = 100;
    return limits;
}

} // namespace

class TestHttpExchange : public QObject {
    Q_OBJECT

private slots:
    void requests_data();
    void requests();
    void everySplitGivesTheSameAnswers();
    void bodiesHoldTheBudgetUntilAnswered();
    void timeOutAnswersOnlyARequestUnderWay();
    void requestsSentAheadAreTakenOneByOne();
    void slowWorkHoldsTheRequestsBehindIt_data();
    void slowWorkHoldsTheRequestsBehindIt();
};

// The answers column lists the expected statuses in order, and handled says how many requests
// reached the handler. A refused request is answered but not handled.
void TestHttpExchange::requests_data() {
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<int>("handled");

    const QByteArray get = "GET /a?x=1 HTTP/1.1\r\nHost: h\r\n\r\n";
    QTest::newRow("one GET") << get << QList<int>{200} << 1;
    QTest::newRow("pipelined") << get + get + get << QList<int>{200, 200, 200} << 3;
    QTest::newRow("bare LF lines")
        << QByteArray("GET / HTTP/1.1\nHost: h\n\n") << QList<int>{200} << 1;
    QTest::newRow("empty lines before") << "\r\n\r\n" + get << QList<int>{200} << 1;
    QTest::newRow("POST with body")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello") << QList<int>{200} << 1;
    // The two headers carry the value 2 three times in all. Equal repeats count as one length, so
    // the body is "hi".
    QTest::newRow("repeated equal lengths")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 2, 2\r\n\r\nhi")
        << QList<int>{200} << 1;
    // The second request is in the buffer but gets no answer, since the first one closes the
    // connection.
    QTest::newRow("HTTP/1.0 closes after one")
        << QByteArray("GET / HTTP/1.0\r\n\r\n") + get << QList<int>{200} << 1;
    QTest::newRow("Connection: close closes after one")
        << QByteArray("GET / HTTP/1.1\r\nConnection: close\r\n\r\n") + get << QList<int>{200} << 1;
    // The first 20 bytes end on the CR of the request line, before its LF. Input that stops inside
    // a request is answered as a timeout.
    QTest::newRow("cut in the head") << get.left(20) << QList<int>{408} << 0;
    QTest::newRow("cut in the body")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 50\r\n\r\nabc") << QList<int>{408} << 0;

    // The head alone decides: no body byte is present and the refusal is still 413.
    QTest::newRow("body over the cap")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 101\r\n\r\n") << QList<int>{413} << 0;
    // Twenty nines do not fit in 64 bits. Such a length counts as malformed, with 400, and not as
    // a body over the cap, with 413.
    QTest::newRow("length too long to add")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 99999999999999999999\r\n\r\n")
        << QList<int>{400} << 0;
    QTest::newRow("conflicting lengths")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc")
        << QList<int>{400} << 0;
    QTest::newRow("negative length")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: -1\r\n\r\n") << QList<int>{400} << 0;
    QTest::newRow("chunked upload")
        << QByteArray("POST /p HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n")
        << QList<int>{501} << 0;
    // The two framings disagree: the length ends the body after 4 bytes, the chunks after 5. The
    // request is refused for its transfer encoding, and the bytes behind it are not taken for
    // another request.
    QTest::newRow("smuggled length and chunks")
        << QByteArray("POST /p HTTP/1.1\r\nContent-Length: 4\r\nTransfer-Encoding: chunked\r\n\r\n"
                      "0\r\n\r\n")
        << QList<int>{501} << 0;
    // The head comes to 618 bytes against a cap of 512.
    QTest::newRow("head over the cap") << "GET /" + QByteArray(600, 'a') + " HTTP/1.1\r\n\r\n"
                                       << QList<int>{431} << 0;
    // Nine short lines keep the head at 72 bytes, far below the byte cap, so it is the cap of 8
    // lines that refuses it.
    QTest::newRow("too many header lines")
        << "GET / HTTP/1.1\r\n" + QByteArray("A: b\r\n").repeated(9) + "\r\n"
        << QList<int>{431} << 0;
    QTest::newRow("HTTP/2 preface")
        << QByteArray("PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n") << QList<int>{400} << 0;
    QTest::newRow("HTTP/1.2") << QByteArray("GET / HTTP/1.2\r\n\r\n") << QList<int>{505} << 0;
    QTest::newRow("absolute target")
        << QByteArray("GET http://x/ HTTP/1.1\r\n\r\n") << QList<int>{400} << 0;
    QTest::newRow("folded header")
        << QByteArray("GET / HTTP/1.1\r\nA: b\r\n c\r\n\r\n") << QList<int>{400} << 0;
    QTest::newRow("space before colon")
        << QByteArray("GET / HTTP/1.1\r\nHost : h\r\n\r\n") << QList<int>{400} << 0;
    // The explicit length is needed because QByteArray would otherwise end the literal at its
    // first NUL.
    QTest::newRow("NUL in a header")
        << QByteArray("GET / HTTP/1.1\r\nA: b\0c\r\n\r\n", 27) << QList<int>{400} << 0;
    QTest::newRow("bare CR") << QByteArray("GET / HTTP/1.1\r\nA: b\rc\r\n\r\n") << QList<int>{400}
                             << 0;
    QTest::newRow("unknown expectation")
        << QByteArray("GET / HTTP/1.1\r\nExpect: magic\r\n\r\n") << QList<int>{417} << 0;
    // The zero bytes in this input call for an explicit length too: 11 bytes and two line ends
    // make 15.
    QTest::newRow("a TLS hello") << QByteArray(
                                        "\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03\r\n\r\n", 15)
                                 << QList<int>{400} << 0;
    // The good request keeps its answer, the bad one gets 505, and the third is never looked at
    // because the refusal closed the connection.
    QTest::newRow("good, then bad")
        << get + "GET / HTTP/9\r\n\r\n" + get << QList<int>{200, 505} << 1;
}

void TestHttpExchange::requests() {
    QFETCH(QByteArray, input);
    QFETCH(QList<int>, answers);
    QFETCH(int, handled);
    EchoHandler echo;
    // The lambda refers to echo. Passing the handler itself would let the exchange record into a
    // copy and leave echo.seen empty.
    const QByteArray output = HttpExchange::serve(
        input, [&](const HttpRequest &r) { return echo(r); }, smallLimits());
    // Whole lists are compared, so an extra answer fails the row just as a missing or wrong one
    // does.
    QCOMPARE(statuses(output), answers);
    QCOMPARE(echo.seen.size(), handled);
    // Every refusal ends the connection; the last answer says so.
    if (answers.last() != 200 || handled < answers.size())
        QVERIFY(output.contains("Connection: close"));
}

// A client may cut its bytes anywhere: one byte at a time gives what one buffer gives.
void TestHttpExchange::everySplitGivesTheSameAnswers() {
    // The POST with a body stands between two GETs, so a miscounted body would shift the start of
    // the last request and show up in its answer.
    const QByteArray input = "GET /a HTTP/1.1\r\nHost: h\r\n\r\n"
                             "POST /p?n=1 HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
                             "GET /b HTTP/1.1\r\n\r\n";
    EchoHandler whole;
    const QByteArray expected = HttpExchange::serve(
        input, [&](const HttpRequest &r) { return whole(r); }, smallLimits());
    // Size 1 cuts at every possible place, inside line ends and inside the body; the others shift
    // the cuts around.
    for (int size : {1, 2, 3, 7, 13}) {
        EchoHandler echo;
        HttpExchange exchange([&](const HttpRequest &r) { return echo(r); }, smallLimits(),
                              nullptr);
        QByteArray output;
        // The last piece may be short, and sliced() must stay in range. The input has 93 bytes, so
        // steps of 13 give seven full pieces and one of 2.
        for (qsizetype at = 0; at < input.size(); at += size)
            output += exchange.receive(
                QByteArrayView(input).sliced(at, qMin<qsizetype>(size, input.size() - at)));
        QCOMPARE(output, expected);
        QCOMPARE(echo.seen.size(), 3);
        QCOMPARE(echo.seen.at(1).body, "abc");
        QCOMPARE(echo.seen.at(1).query().queryItemValue("n"), "1");
        // Idle means that no byte was left over and that the connection could take another
        // request.
        QCOMPARE(exchange.phase(), HttpExchange::Phase::Idle);
    }
}

void TestHttpExchange::bodiesHoldTheBudgetUntilAnswered() {
    // Each 100-byte body passes the cap of its own exchange, but two together need 200 and the
    // shared budget has 150. The budget is declared before the exchanges so that it outlives them.
    BodyBudget budget(150);
    EchoHandler echo;
    const auto handler = [&](const HttpRequest &r) { return echo(r); };
    // Held by pointer so that it can be destroyed in mid-test, while the budget and the second
    // exchange live on.
    auto first = std::make_unique<HttpExchange>(handler, smallLimits(), &budget);
    HttpExchange second(handler, smallLimits(), &budget);
    first->receive("POST /p HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");
    // The declared length is charged as soon as the head is read, not the 3 bytes that have
    // arrived.
    QCOMPARE(budget.used(), 100);
    QCOMPARE(first->phase(), HttpExchange::Phase::Body);
    // No room for a second such body: refused at its head, the rest of it read and dropped.
    const QByteArray refused = second.receive("POST /p HTTP/1.1\r\nContent-Length: 100\r\n\r\nab");
    QCOMPARE(statuses(refused), QList<int>{503});
    QCOMPARE(second.phase(), HttpExchange::Phase::Draining);
    // Two bytes came with the head, so these 98 complete the declared 100. They are swallowed
    // without a second answer, and the exchange then closes.
    QCOMPARE(second.receive(QByteArray(98, 'x')), QByteArray());
    QCOMPARE(second.phase(), HttpExchange::Phase::Closed);
    // The refused body was never charged; the 100 still belongs to the first exchange.
    QCOMPARE(budget.used(), 100);
    // A connection that goes gives its share back.
    first.reset();
    QCOMPARE(budget.used(), 0);
    HttpExchange third(handler, smallLimits(), &budget);
    QCOMPARE(statuses(third.receive("POST /p HTTP/1.1\r\nContent-Length: 2\r\n\r\nok")),
             QList<int>{200});
    // The third exchange is still alive, so its 2 bytes were given back by the answer and not by
    // its destruction.
    QCOMPARE(budget.used(), 0);
    // Of the three requests only the last was completed and accepted, so the handler ran once.
    QCOMPARE(echo.seen.size(), 1);
}

void TestHttpExchange::timeOutAnswersOnlyARequestUnderWay() {
    EchoHandler echo;
    const auto handler = [&](const HttpRequest &r) { return echo(r); };
    HttpExchange idle(handler, smallLimits(), nullptr);
    // With no request begun there is nothing to answer, so the connection closes in silence.
    QCOMPARE(idle.timeOut(), QByteArray());
    QCOMPARE(idle.phase(), HttpExchange::Phase::Closed);
    HttpExchange waiting(handler, smallLimits(), nullptr);
    // The interim answer goes out on the head alone, because the client holds back its 4 body
    // bytes until it sees it. The exchange is then waiting in mid-request.
    QVERIFY(waiting.receive("POST /p HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 4\r\n\r\n")
                .startsWith("HTTP/1.1 100 Continue\r\n\r\n"));
    // Only the output of timeOut() is parsed, so the earlier 100 is not in the list.
    QCOMPARE(statuses(waiting.timeOut()), QList<int>{408});
    // Bytes that arrive after the timeout are dropped. They neither complete the old request nor
    // start a new one, and the handler never runs.
    QCOMPARE(waiting.receive("late"), QByteArray());
    QVERIFY(echo.seen.isEmpty());
}

// With `taken`, an exchange answers one request and leaves the rest of the bytes to the
// caller, who hands them in again when the client has taken the answer.
void TestHttpExchange::requestsSentAheadAreTakenOneByOne() {
    EchoHandler echo;
    HttpExchange exchange([&echo](const HttpRequest &r) { return echo(r); }, HttpLimits(), nullptr);
    const QByteArray one = "GET /a HTTP/1.1\r\n\r\n";
    QByteArray input = one.repeated(5) + "GET /last HTTP/1.1\r\nConnection: close\r\n\r\n";
    QList<int> answers;
    int calls = 0;
    while (!input.isEmpty() && exchange.phase() != HttpExchange::Phase::Closed) {
        qsizetype taken = -1;
        const QByteArray out = exchange.receive(input, &taken);
        QCOMPARE(statuses(out).size(), 1);
        QCOMPARE(echo.seen.size(), ++calls);
        if (calls <= 5)
            QCOMPARE(taken, one.size());
        input.remove(0, taken);
        answers += statuses(out);
    }
    QCOMPARE(answers, QList<int>(6, 200));
    QCOMPARE(echo.seen.last().target, "/last");
    QVERIFY(input.isEmpty());
}

void TestHttpExchange::slowWorkHoldsTheRequestsBehindIt_data() {
    QTest::addColumn<bool>("defer");
    QTest::newRow("work handed out") << true;
    QTest::newRow("work done at once") << false;
}

// An answer that needs slow work keeps the requests after it waiting until it is done, and
// then they are answered in order.
void TestHttpExchange::slowWorkHoldsTheRequestsBehindIt() {
    QFETCH(bool, defer);
    int worked = 0;
    const auto handler = [&worked](const HttpRequest &r) {
        if (r.method != "POST")
            return HttpResponse::text(200, "quick");
        HttpResponse later;
        const QByteArray body = r.body;
        later.offLoop = [&worked, body]() -> std::function<HttpResponse()> {
            ++worked;
            const QByteArray made = "slow " + QByteArray::number(body.size());
            return [made] { return HttpResponse::text(201, made); };
        };
        return later;
    };
    HttpExchange exchange(handler, HttpLimits(), nullptr);
    exchange.setDeferWork(defer);
    const QByteArray input = "POST /up HTTP/1.1\r\nContent-Length: 3\r\n\r\nabc"
                             "GET /a HTTP/1.1\r\n\r\n";
    qsizetype taken = 0;
    QByteArray out = exchange.receive(input, &taken);
    if (defer) {
        QVERIFY(out.isEmpty());
        QCOMPARE(exchange.phase(), HttpExchange::Phase::Working);
        QCOMPARE(worked, 0);
        // Nothing more is taken while the work is under way.
        qsizetype more = -1;
        QVERIFY(exchange.receive(input.mid(taken), &more).isEmpty());
        QCOMPARE(more, 0);
        auto work = exchange.takeWork();
        QVERIFY(work);
        out = exchange.finishWork(work()());
    }
    QCOMPARE(worked, 1);
    QVERIFY2(out.startsWith("HTTP/1.1 201") && out.endsWith("slow 3"), out.constData());
    QCOMPARE(exchange.phase(), HttpExchange::Phase::Idle);
    out = exchange.receive(input.mid(taken), &taken);
    QVERIFY(out.endsWith("quick"));

    // A time-out during the work answers 503 and ends the connection.
    if (defer) {
        HttpExchange slow(handler, HttpLimits(), nullptr);
        slow.setDeferWork(true);
        slow.receive(input, &taken);
        QCOMPARE(slow.phase(), HttpExchange::Phase::Working);
        QVERIFY(slow.timeOut().startsWith("HTTP/1.1 503"));
        QCOMPARE(slow.phase(), HttpExchange::Phase::Closed);
        QVERIFY(slow.finishWork(HttpResponse::text(200, "late")).isEmpty());
    }
}

QTEST_GUILESS_MAIN(TestHttpExchange)
#include "tst_httpexchange.moc"

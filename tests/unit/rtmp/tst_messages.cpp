/*
 * Checks the RTMP message classes in memory, with no socket and no event loop. Typed messages are
 * encoded, some through CommandMessage first, and the tests compare type numbers and payload
 * bytes, then decode into a fresh object and compare fields. Decoding goes through a static
 * decode(source, out) that returns a status, so bad input is judged by its error code. The codes
 * separate input that stops early, a body that is not valid AMF, and valid AMF with the wrong
 * content. The test class has no fields, so the tests do not depend on each other's order.
 */
#include "connectcommand.h"
#include "controlmessages.h"
#include "datamessage.h"
#include "sharedobjectmessage.h"
#include "streamcommands.h"
#include "usercontrol.h"

#include <QTest>

using namespace rtmp;

class TestMessages : public QObject {
    Q_OBJECT
private slots:
    void controlMessagesOnTheWire();
    void truncatedControlMessages_data();
    void truncatedControlMessages();
    void connectCommand();
    void commandFraming_data();
    void commandFraming();
    void streamCommands();
    void resultCodes();
    void sharedObjectBytes();
    void sharedObjectRoundTrip();
    void sharedObjectMalformed_data();
    void sharedObjectMalformed();
    void metadata();
};

void TestMessages::controlMessagesOnTheWire() {
    // Pairs an encoded message with the payload it must have, in lower-case hex because that is
    // what QByteArray::toHex() returns.
    struct Case {
        RtmpMessage message;
        const char *hex;
    };
    // Numbers are big-endian: 4096 is 0x1000 and goes out as 00001000. Peer bandwidth adds one
    // byte for the limit type, here 02, after its four-byte size. User control messages start with
    // a two-byte event number, so streamBegin(1) is 0000 and then 00000001. The decode checks
    // below pick entries 4 and 6 by index, so add new entries at the end or change those indexes
    // too.
    const Case cases[] = {
        {SetChunkSize{4096}.encode(), "00001000"},
        {AbortMessage{7}.encode(), "00000007"},
        {Acknowledgement{0x01020304}.encode(), "01020304"},
        {WindowAckSize{2500000}.encode(), "002625a0"},
        {SetPeerBandwidth{5000000, SetPeerBandwidth::Dynamic}.encode(), "004c4b4002"},
        {UserControl::streamBegin(1).encode(), "000000000001"},
        {UserControl::setBufferLength(1, 1000).encode(), "0003"
                                                         "00000001"
                                                         "000003e8"},
        {UserControl::pingRequest(0xabcdef).encode(), "000600abcdef"},
    };
    for (const Case &c : cases) {
        QCOMPARE(c.message.payload.toHex(), QByteArray(c.hex));
        // Control messages share one chunk stream and message stream 0, whatever their type.
        QCOMPARE(c.message.chunkStreamId, ChunkStream::Control);
        QCOMPARE(c.message.streamId, 0u);
    }
    // These two messages have more than one field, so reading them back shows that the payload is
    // split at the right offsets.
    SetPeerBandwidth bw;
    QVERIFY(SetPeerBandwidth::decode(cases[4].message, bw).ok());
    QCOMPARE(bw.size, 5000000u);
    UserControl uc;
    QVERIFY(UserControl::decode(cases[6].message, uc).ok());
    QCOMPARE(uc.event, UserControl::SetBufferLength);
    QCOMPARE(uc.value, 1u);
    QCOMPARE(uc.bufferLength, 1000u);
    // The top bit of a chunk size is reserved and ignored.
    RtmpMessage m = SetChunkSize{128}.encode();
    // The payload goes from 00000080 to 80000080. With the top bit kept, the size would come out
    // as 2147483776 instead of 128.
    m.payload[0] = char(0x80);
    SetChunkSize size;
    QVERIFY(SetChunkSize::decode(m, size).ok());
    QCOMPARE(size.size, 128u);
}

// The payloads stop short of what their type needs: three bytes of a four-byte chunk size, a
// bandwidth without its limit type byte, a buffer length with two of its last four bytes, and a
// user control message without even an event number.
void TestMessages::truncatedControlMessages_data() {
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("payload");
    QTest::newRow("chunk size") << 1 << QByteArray::fromHex("000010");
    QTest::newRow("peer bandwidth") << 6 << QByteArray::fromHex("004c4b40");
    QTest::newRow("buffer length") << 4
                                   << QByteArray::fromHex("0003"
                                                          "00000001"
                                                          "0000");
    QTest::newRow("empty user control") << 4 << QByteArray();
}

// The decoder is picked by message type number. Types 1 and 6 have a branch, and the other rows,
// both type 4, fall to UserControl. A new row of another type needs its own branch, or it is
// decoded as user control.
void TestMessages::truncatedControlMessages() {
    QFETCH(int, type);
    QFETCH(QByteArray, payload);
    RtmpMessage m;
    m.type = quint8(type);
    m.payload = payload;
    RtmpStatus status;
    if (type == 1) {
        SetChunkSize out;
        status = SetChunkSize::decode(m, out);
    } else if (type == 6) {
        SetPeerBandwidth out;
        status = SetPeerBandwidth::decode(m, out);
    } else {
        UserControl out;
        status = UserControl::decode(m, out);
    }
    QCOMPARE(status.error(), RtmpError::MessageTruncated);
}

// Takes a connect command down through both layers, ConnectCommand to CommandMessage to raw
// message, and back up again. The middle form is inspected on the way because it shows the
// property names and their order, which the typed class hides.
void TestMessages::connectCommand() {
    ConnectCommand connect;
    connect.app = QStringLiteral("videozorvelchat/I_3_Zorvel_");
    connect.flashVer = QStringLiteral("AND 11,1,115,81");
    connect.tcUrl = QStringLiteral("rtmp://127.0.0.1/videozorvelchat/I_3_Zorvel_");
    // These follow the command object on the wire. The empty texts must survive, since arguments
    // are told apart by position; the count of 3 below checks that.
    connect.arguments = {AmfValue("@abc"), AmfValue(""), AmfValue("")};
    const RtmpMessage wire = connect.encode().encode();
    QCOMPARE(wire.type, quint8(20));
    CommandMessage command;
    QVERIFY(CommandMessage::decode(wire, command).ok());
    QCOMPARE(command.name, QStringLiteral("connect"));
    QCOMPARE(command.transactionId, 1.0);
    const AmfValue &o = command.commandObject;
    QStringList names;
    for (const AmfProperty &p : o.properties())
        names.append(p.name.toString());
    // Three properties were set above, yet nine go out: the rest are sent with their defaults. The
    // list comparison also fixes their order.
    QCOMPARE(names, QStringList({"app", "flashVer", "tcUrl", "fpad", "capabilities", "audioCodecs",
                                 "videoCodecs", "videoFunction", "objectEncoding"}));
    // The fallback of -1 tells a missing property from a real 0, which stands for AMF0.
    QCOMPARE(o.property(u"objectEncoding").toNumber(-1), 0.0);
    QCOMPARE(command.arguments.size(), 3);
    ConnectCommand back;
    QVERIFY(ConnectCommand::decode(command, back).ok());
    QCOMPARE(back.app, connect.app);
    QCOMPARE(back.tcUrl, connect.tcUrl);
    QCOMPARE(back.arguments.at(0).toString(), QStringLiteral("@abc"));
}

void TestMessages::commandFraming_data() {
    QTest::addColumn<bool>("amf3");
    QTest::newRow("type 20") << false;
    QTest::newRow("type 17") << true;
}

// Runs the same call through both command types, then breaks its body in two ways that must give
// two different errors.
void TestMessages::commandFraming() {
    QFETCH(bool, amf3);
    // The empty command object goes out as AMF null, which is checked after decoding.
    CommandMessage call(QStringLiteral("receive_room"), 0, {}, {AmfValue("Cantina"), true}, 0);
    call.amf3 = amf3;
    const RtmpMessage wire = call.encode();
    // The AMF0 body starts with string marker 02 and the length 000c of receive_room. Type 17 puts
    // 00 before it, so its first two bytes are 00 02, against 02 00 for type 20. QByteArray is
    // given the length 2 below because the leading zero byte would otherwise end the text at once.
    QCOMPARE(wire.type, quint8(amf3 ? 17 : 20));
    // Type 17 leads with one format byte, then the same AMF0 body.
    QCOMPARE(wire.payload.startsWith(QByteArray("\x00\x02", 2)), amf3);
    CommandMessage back;
    QVERIFY(CommandMessage::decode(wire, back).ok());
    QCOMPARE(back.name, call.name);
    QVERIFY(back.commandObject.isNull());
    QCOMPARE(back.arguments, call.arguments);
    QCOMPARE(back.amf3, amf3);
    // A body that is not AMF, or without a name, is refused with the reason.
    RtmpMessage bad = wire;
    // The body ends with the text Cantina and two bytes for true. Cutting three bytes removes the
    // boolean and the last letter, so the string claims seven bytes and has six, which is broken
    // AMF. Cutting two would leave a valid command with one argument less.
    bad.payload.chop(3);
    QCOMPARE(CommandMessage::decode(bad, back).error(), RtmpError::AmfDecode);
    // Well-formed AMF, but it holds the number 2.0 (marker 00, then eight bytes) where the command
    // name belongs. It therefore passes the AMF reader and fails on content. The type 17 variant
    // needs its format byte in front to get that far.
    bad.payload = QByteArray::fromHex(amf3 ? "00004000000000000000" : "004000000000000000");
    QCOMPARE(CommandMessage::decode(bad, back).error(), RtmpError::MessageMalformed);
}

void TestMessages::streamCommands() {
    PlayCommand play;
    play.streamId = 1;
    play.name = QStringLiteral("I_3_Zorvel_@abc123");
    PlayCommand playBack;
    QVERIFY(PlayCommand::decode(play.encode(), playBack).ok());
    QCOMPARE(playBack.name, play.name);
    // start was not set above, so this is the default after a trip over the wire.
    QCOMPARE(playBack.start, -2.0);
    QCOMPARE(play.encode().streamId, 1u);

    PublishCommand publish;
    publish.streamId = 2;
    publish.name = QStringLiteral("I_3_Zorvel_@me");
    CommandMessage p = publish.encode();
    // The publish type was not set either; its default, live, is sent as the second argument.
    QCOMPARE(p.arguments, AmfValueList({AmfValue("I_3_Zorvel_@me"), AmfValue("live")}));

    DeleteStreamCommand del;
    // Two stream ids are involved: the one to delete, 5, is an argument, while the command itself
    // goes out on stream 0, which belongs to the connection.
    QVERIFY(DeleteStreamCommand::decode(DeleteStreamCommand{5}.encode(), del).ok());
    QCOMPARE(del.deletedStreamId, 5u);
    QCOMPARE(DeleteStreamCommand{5}.encode().streamId, 0u);

    OnStatusCommand status;
    status.streamId = 1;
    status.code = QStringLiteral("NetStream.Play.Start");
    status.description = QStringLiteral("Start live");
    OnStatusCommand statusBack;
    QVERIFY(OnStatusCommand::decode(status.encode(), statusBack).ok());
    QCOMPARE(statusBack.code, status.code);
    QCOMPARE(statusBack.level, QStringLiteral("status"));
    QCOMPARE(statusBack.info.property(u"description").toString(), status.description);
    // With no arguments there is no info object to take a code from, so decoding fails instead of
    // giving an empty status.
    QCOMPARE(
        OnStatusCommand::decode(CommandMessage(QStringLiteral("onStatus"), 0), statusBack).error(),
        RtmpError::MessageMalformed);
}

void TestMessages::resultCodes() {
    const AmfValue info =
        statusObject(QStringLiteral("error"), QStringLiteral("NetConnection.Connect.Rejected"),
                     QStringLiteral("banned"));
    // The outcome travels in the command name, _error here, and decode() turns it back into the
    // error flag.
    const CommandMessage wire = ResultCommand::failure(1, info).encode();
    QCOMPARE(wire.name, QStringLiteral("_error"));
    ResultCommand back;
    QVERIFY(ResultCommand::decode(wire, back).ok());
    QVERIFY(back.error);
    QCOMPARE(back.code(), QStringLiteral("NetConnection.Connect.Rejected"));
    // Decodes into the object that still holds the failure, so the success must also clear its
    // error flag.
    QVERIFY(ResultCommand::decode(ResultCommand::success(2, AmfValue(1)).encode(), back).ok());
    QVERIFY(!back.error);
    QCOMPARE(back.info.toNumber(), 1.0);
    // A plain number as info has no code property; code() then gives an empty string.
    QCOMPARE(back.code(), QString());
}

void TestMessages::sharedObjectBytes() {
    // What a client sends to start using "users": name, version 0, not persistent, one Use.
    SharedObjectMessage use;
    use.name = QStringLiteral("users");
    use.events = {SharedObjectEvent::simple(SharedObjectEvent::Use)};
    const RtmpMessage m = use.encode();
    QCOMPARE(m.type, quint8(19));
    // 0005 and 7573657273 are the length and letters of the name. Four bytes of version and eight
    // of flags follow, then event type 01 with a data length of zero.
    QCOMPARE(m.payload.toHex(), QByteArray("0005"
                                           "7573657273"
                                           "00000000"
                                           "00000000"
                                           "00000000"
                                           "01"
                                           "00000000"));
    // The AMF3 form changes the type number and puts one zero byte in front; the rest of the
    // payload is the same.
    use.amf3 = true;
    QCOMPARE(use.encode().type, quint8(16));
    QCOMPARE(use.encode().payload, QByteArray(1, '\0') + m.payload);
}

void TestMessages::sharedObjectRoundTrip() {
    SharedObjectMessage so;
    so.name = QStringLiteral("roomList");
    so.version = 3;
    AmfValue user = AmfValue::strictArray(
        {AmfValue("7"), AmfValue("@ann"), AmfValue("DonnaC"), AmfValue("25")});
    // Mixes the event shapes: no data, a name with a value, and a name alone. One value is an
    // array, since a slot can hold more than plain text.
    so.events = {SharedObjectEvent::simple(SharedObjectEvent::UseSuccess),
                 SharedObjectEvent::simple(SharedObjectEvent::Clear),
                 SharedObjectEvent::change(QStringLiteral("I_3_Zorvel_"), AmfValue(12)),
                 SharedObjectEvent::change(QStringLiteral("u7"), user),
                 SharedObjectEvent::remove(QStringLiteral("gone"))};
    // Filled by hand because it has a level as well as a name. The loop below does not compare
    // levels, so this one is checked after it.
    SharedObjectEvent status;
    status.type = SharedObjectEvent::Status;
    status.name = QStringLiteral("SharedObject.BadPersistence");
    status.level = QStringLiteral("error");
    so.events.append(status);
    SharedObjectMessage back;
    QVERIFY(SharedObjectMessage::decode(so.encode(), back).ok());
    QCOMPARE(back.name, so.name);
    QCOMPARE(back.version, 3u);
    // Must come before the loop: a failed QCOMPARE leaves the test, so back.events is not indexed
    // past its end.
    QCOMPARE(back.events.size(), so.events.size());
    for (int i = 0; i < so.events.size(); ++i) {
        QCOMPARE(back.events[i].type, so.events[i].type);
        QCOMPARE(back.events[i].name, so.events[i].name);
        QCOMPARE(back.events[i].value, so.events[i].value);
    }
    QCOMPARE(back.events.last().level, QStringLiteral("error"));

    // One Change event carrying two slots, as some servers send them, becomes two entries.
    QByteArray payload = QByteArray::fromHex("0001"
                                             "61"
                                             "00000000"
                                             "00000000"
                                             "00000000");
    // Slot x with the number 1.0 takes 12 bytes and slot y with the text z takes 7, so the body is
    // 19 bytes.
    const QByteArray body = QByteArray::fromHex("0001"
                                                "78"
                                                "00"
                                                "3ff0000000000000"
                                                "0001"
                                                "79"
                                                "02"
                                                "0001"
                                                "7a");
    // Writes event type 4, a four-byte length and the body. The length is three zero bytes and one
    // size byte, 00000013 here, which holds while the body is shorter than 256 bytes.
    payload += char(4) + QByteArray::fromHex("000000") + char(body.size()) + body;
    RtmpMessage raw;
    raw.type = 19;
    raw.payload = payload;
    QVERIFY(SharedObjectMessage::decode(raw, back).ok());
    // back still held six events from the round trip, so a size of 2 also shows that decode()
    // replaces the old list.
    QCOMPARE(back.events.size(), 2);
    QCOMPARE(back.events[0].name, QStringLiteral("x"));
    QCOMPARE(back.events[0].value.toNumber(), 1.0);
    QCOMPARE(back.events[1].value.toString(), QStringLiteral("z"));
}

void TestMessages::sharedObjectMalformed_data() {
    QTest::addColumn<QByteArray>("payload");
    QTest::addColumn<int>("error");
    // A complete header for an object named a. Rows that build on it fail in the event part, the
    // others in the header.
    const QByteArray head = QByteArray::fromHex("0001"
                                                "61"
                                                "00000000"
                                                "00000000"
                                                "00000000");
    QTest::newRow("empty") << QByteArray() << int(RtmpError::MessageTruncated);
    // The name claims 255 bytes and one is there.
    QTest::newRow("name past end")
        << QByteArray::fromHex("00ff61") << int(RtmpError::MessageTruncated);
    // The name is whole, but the version has three of its four bytes.
    QTest::newRow("no header tail")
        << QByteArray::fromHex("000161000000") << int(RtmpError::MessageTruncated);
    // The event claims 256 bytes and two follow.
    QTest::newRow("event length past end") << head + QByteArray::fromHex("04"
                                                                         "00000100"
                                                                         "0001")
                                           << int(RtmpError::MessageTruncated);
    // The length of 3 is correct here: two bytes of name length and the letter x. The event is
    // whole, but no value follows the name, so the error comes from reading AMF and not from the
    // length check.
    QTest::newRow("change without value") << head + QByteArray::fromHex("04"
                                                                        "00000003"
                                                                        "000178")
                                          << int(RtmpError::AmfDecode);
    // The event type is followed by one of the four length bytes.
    QTest::newRow("event header cut")
        << head + QByteArray::fromHex("0400") << int(RtmpError::MessageTruncated);
}

void TestMessages::sharedObjectMalformed() {
    QFETCH(QByteArray, payload);
    QFETCH(int, error);
    RtmpMessage raw;
    raw.type = 19;
    raw.payload = payload;
    SharedObjectMessage out;
    const RtmpStatus status = SharedObjectMessage::decode(raw, out);
    QCOMPARE(int(status.error()), error);
    // The text must name the kind of message for both error codes in the table.
    QVERIFY(status.text().startsWith(QLatin1String("shared object message")));
}

// metadata() has to find the same values in both forms: wrapped in @setDataFrame, as a publisher
// sends them, and directly under onMetaData.
void TestMessages::metadata() {
    AmfValue md = AmfValue::ecmaArray();
    md.appendProperty("width", 192);
    const DataMessage frame = DataMessage::setDataFrame(1, md);
    DataMessage back;
    QVERIFY(DataMessage::decode(frame.encode(), back).ok());
    QCOMPARE(back.name, QStringLiteral("@setDataFrame"));
    QCOMPARE(back.metadata().property(u"width").toNumber(), 192.0);
    QCOMPARE(back.streamId, 1u);
    DataMessage plain;
    plain.name = QStringLiteral("onMetaData");
    plain.arguments = {md};
    QCOMPARE(plain.metadata(), md);
    // Same arguments, other name: metadata() goes by the name and gives undefined instead of
    // passing off cue point data as metadata.
    plain.name = QStringLiteral("onCuePoint");
    QVERIFY(plain.metadata().isUndefined());
}

// No application object is made, which is enough because nothing here needs an event loop.
QTEST_APPLESS_MAIN(TestMessages)
#include "tst_messages.moc"

// AnyTransport's link against the factory: the state sequences a client sees, identifiers,
// sharing, refusals, aborting only its own dial, and a link that goes while connecting.
#include <gtest/gtest.h>

#include "link_fixture.h"

namespace trelon::test {
namespace {

using TChanges = std::vector<TChange>;

// The sequences of the state table, with the transport's identifier filled in.
TEST_F(LinkTest, ConnectionsGoThroughTheStatesOfTheTable) {
    struct TCase {
        const char* Name;
        int Kind;
        const char* What;
        std::vector<std::pair<int, int>> States;  // (old, new); the last one carries -1 on failure
        bool Connects;
    } cases[] = {
        {"serial link opened", kOpensAtOnce, "ttyA", {{3, 1}}, true},
        {"serial link refused", kOpensAtOnce, "bad", {{3, 0}}, false},
        {"modem, first dial answered",
         kDials,
         "CONNECT",
         {{3, 16}, {16, 5}, {5, 6}, {6, 15}, {15, 1}},
         true},
        {"modem, busy then connected",
         kDials,
         "BUSY CONNECT",
         {{3, 16}, {16, 5}, {5, 6}, {6, 10}, {10, 6}, {6, 15}, {15, 1}},
         true},
        {"modem, its connect throws", kDials, "THROW", {{3, 16}, {16, 5}, {5, 6}, {6, 0}}, false},
        {"modem, all attempts failed",
         kDials,
         "BUSY NOANSWER",
         {{3, 16}, {16, 5}, {5, 6}, {6, 10}, {10, 6}, {6, 11}, {11, 15}, {15, 0}},
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TWatchedLink link;
        link->SetProps(Props(c.Kind, c.What));
        link->SetConnected(true);
        TChanges got = link.WaitChanges(c.States.size());
        ASSERT_EQ(got.size(), c.States.size());
        const int32_t id = link->GetID();
        EXPECT_EQ(id != kNoID, c.Connects);
        for (size_t k = 0; k < got.size(); ++k) {
            // Modem states carry the new transport's identifier while it dials.
            const bool last = k + 1 == got.size();
            const int32_t expectedID = last ? id : got.front().ID;
            EXPECT_EQ(got[k], (TChange{c.States[k].first, c.States[k].second, expectedID}))
                << "change " << k;
        }
        if (c.Kind == kDials) {
            EXPECT_NE(got.front().ID, kNoID);
        }
        EXPECT_EQ(link->Connected(), c.Connects);
        EXPECT_FALSE(link->Connecting());
        if (c.Connects) {
            link->SetConnected(false);
            EXPECT_EQ(link.Changes().back(), (TChange{2, 0, kNoID}));
            EXPECT_FALSE(link->Connected());
        }
        Factory().WaitIdle();
        EXPECT_EQ(Factory().TransportCount(), 0u);
    }
}

TEST_F(LinkTest, DuringADialTheIdentifierIsKnownAndOtherConnectedWritesAreIgnored) {
    TWatchedLink link;
    EXPECT_EQ(link->GetID(), kNoID);
    link->SetProps(Props(kDials, "HOLD"));
    link->SetConnected(true);
    ASSERT_TRUE(TDiallingTransport::Dialling().Wait(30'000));
    const int32_t id = link->GetID();
    EXPECT_NE(id, kNoID);
    EXPECT_FALSE(link->Connected());  // in state 6
    EXPECT_EQ(link->State(), 6);
    link->SetConnected(false);  // ignored while connecting
    link->SetConnected(true);   // likewise
    // The call's watch may see the carrier go before the connector has announced the end:
    // the loss comes after "connected", never hidden by it.
    link->TransportStateChanged(id, kCarrierLostState);
    EXPECT_EQ(link->State(), 6);
    TDiallingTransport::Answer().Set();
    TChanges got = link.WaitChanges(6);
    ASSERT_EQ(got.size(), 6u);
    EXPECT_EQ(got[4], (TChange{15, 1, id}));
    EXPECT_EQ(got[5], (TChange{1, 8, id}));
    Factory().WaitIdle();
    EXPECT_EQ(link.Changes().size(), 6u);
    EXPECT_EQ(Factory().TransportCount(), 1u);
}

TEST_F(LinkTest, LinksWithTheSamePropsShareOneTransportUntilTheLastLetsGo) {
    TWatchedLink a, b;
    for (TWatchedLink* l : {&a, &b}) {
        (*l)->SetProps(Props(kOpensAtOnce, "ttyS"));
        (*l)->SetConnected(true);
        ASSERT_EQ(l->WaitChanges(1).size(), 1u);
    }
    EXPECT_EQ(a->GetID(), b->GetID());
    EXPECT_EQ(Factory().TransportCount(), 1u);
    a->SetConnected(false);
    Factory().WaitIdle();
    EXPECT_EQ(Factory().TransportCount(), 1u);
    EXPECT_TRUE(b->Connected());
    b.Destroy();  // going away releases it too
    Factory().WaitIdle();
    EXPECT_EQ(Factory().TransportCount(), 0u);
}

// Props the factory cannot read fail the call and leave the link usable; a kind nobody
// offers ends as a failed connection instead of leaving it connecting for ever.
TEST_F(LinkTest, BadPropsNeverLeaveTheLinkConnecting) {
    TWatchedLink link;
    TVariant twoDims = TVariant::Array(vtVariant, std::vector<TVarBound>{{0, 2}, {0, 2}});
    twoDims.Items()[0] = TVariant(kOpensAtOnce);
    for (const TVariant& props : {TVariant(5), twoDims}) {
        link->SetProps(props);
        EXPECT_THROW(link->SetConnected(true), std::exception);
        EXPECT_EQ(link->State(), 0);
        EXPECT_FALSE(link->Connecting());
    }
    link->SetProps(Props(4, "what"));
    link->SetConnected(true);
    EXPECT_EQ(link.WaitChanges(1).back(), (TChange{3, 0, kNoID}));
    EXPECT_FALSE(link->Connecting());
    link->SetProps(Props(260, "a kind cut to a byte would be 4"));
    link->SetConnected(true);
    EXPECT_EQ(link.WaitChanges(2).back(), (TChange{3, 0, kNoID}));
    link->SetProps(Props(kOpensAtOnce, "ttyB"));
    link->SetConnected(true);
    EXPECT_EQ(link.WaitChanges(3).back().New, 1);
}

TEST_F(LinkTest, TwoDialsOneLinkAnotherCommandsAndAbortsOnlyItsOwn) {
    TWatchedLink a, b;
    a->SetProps(Props(kDials, "HOLD"));
    b->SetProps(Props(kDials, "CONNECT"));
    a->SetConnected(true);
    ASSERT_TRUE(TDiallingTransport::Dialling().Wait(30'000));
    b->SetConnected(true);  // queued behind a's dial
    b->AddTask(TVariant(2));
    EXPECT_THROW(b->AddTask(TVariant("no number")), std::exception);
    b->AddTask(TVariant(7));  // does nothing
    EXPECT_EQ(a->State(), 6) << "another link's abort reached this dial";
    a->AddTask(TVariant(2));
    const TChanges ac = a.WaitChanges(5);
    EXPECT_EQ(ac[3], (TChange{6, 15, ac[0].ID}));
    EXPECT_EQ(ac[4], (TChange{15, 0, kNoID}));
    // b's request was withdrawn while queued: it ends failed, nothing was dialled for it.
    EXPECT_EQ(b.WaitChanges(1), (TChanges{{3, 0, kNoID}}));
    // An abort when nothing is under way is not kept for the next dial.
    a->AddTask(TVariant(2));
    b->SetConnected(true);
    EXPECT_EQ(b.WaitChanges(6).back().New, 1);
}

TEST_F(LinkTest, ALinkGoneWhileConnectingLeavesNoTransportBehind) {
    {
        TWatchedLink dialling;
        dialling->SetProps(Props(kDials, "HOLD"));
        dialling->SetConnected(true);
        ASSERT_TRUE(TDiallingTransport::Dialling().Wait(30'000));
        TWatchedLink queued;
        queued->SetProps(Props(kOpensAtOnce, "ttyC"));
        queued->SetConnected(true);
        queued.Destroy();
        dialling.Destroy();  // the dial stops; nothing is announced any more
    }
    Factory().WaitIdle();
    EXPECT_EQ(Factory().TransportCount(), 0u);
    // One that opened at once but whose owner went before it was told.
    TDiallingTransport::Answer().Set();
    {
        TWatchedLink gone;
        gone->SetProps(Props(kDials, "HOLD"));
        gone->SetConnected(true);
    }
    Factory().WaitIdle();
    EXPECT_EQ(Factory().TransportCount(), 0u);
}

// A notice from a transport the link no longer follows (on its way while the link let it
// go or moved to another one) changes nothing; one from its own transport does.
TEST_F(LinkTest, StaleStateNoticesAreIgnored) {
    TWatchedLink link;
    link->SetProps(Props(kOpensAtOnce, "ttyF"));
    link->SetConnected(true);
    ASSERT_EQ(link.WaitChanges(1).back().New, 1);
    const int32_t id = link->GetID();
    link->TransportStateChanged(id + 1000, 8);
    EXPECT_EQ(link->State(), 1);
    link->TransportStateChanged(id, 8);
    EXPECT_EQ(link.Changes().back(), (TChange{1, 8, id}));
    link->SetConnected(false);
    const size_t before = link.Changes().size();
    link->TransportStateChanged(id, 8);
    EXPECT_EQ(link->State(), 0);
    EXPECT_EQ(link.Changes().size(), before);
}

TEST_F(LinkTest, PropsOfALiveTransportGoToItAndAGoneOneIsReported) {
    TWatchedLink link;
    link->SetProps(Props(kOpensAtOnce, "ttyD"));
    link->SetConnected(true);
    ASSERT_EQ(link.WaitChanges(1).back().New, 1);
    link->SetProps(Props(kOpensAtOnce, "ttyD"));
    // The transport goes behind the link's back (another owner released it).
    Factory().ReleaseTransport(link->GetID());
    Factory().WaitIdle();
    try {
        link->SetProps(Props(kOpensAtOnce, "ttyE"));
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "ti in TAnyTransport.SetProps() is nil");
    }
}

}  // namespace
}  // namespace trelon::test

// The room relay on the loopback:
//  - the round trip of a remote call through the relay beside a raw ENet echo;
//  - a relay holding 1,000 rooms of two whose owners stream values at 10 Hz, with the
//    relay's own thread CPU time over the run (its share of one core).
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <memory>
#include <thread>
#include <vector>

#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/services/rooms/wire/RoomWire.h"
#include "server/rooms/RoomRelay.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A raw ENet echo: the yardstick for what the transport alone costs on this machine.
void BM_EnetEcho(benchmark::State& state) {
  enet_initialize();
  ENetAddress address{};
  enet_address_set_host_ip(&address, "127.0.0.1");
  address.port = 0;
  ENetHost* server = enet_host_create(&address, 4, 1, 0, 0);
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = server->address.port;
  ENetHost* client = enet_host_create(nullptr, 1, 1, 0, 0);
  ENetPeer* peer = enet_host_connect(client, &to, 1, 0);
  bool connected = false;
  ENetEvent e;
  while (!connected) {
    enet_host_service(server, &e, 0);
    while (enet_host_service(client, &e, 1) > 0)
      if (e.type == ENET_EVENT_TYPE_CONNECT) connected = true;
  }
  const std::vector<std::uint8_t> payload(32, 7);
  for (auto _ : state) {
    enet_peer_send(peer, 0, enet_packet_create(payload.data(), payload.size(), ENET_PACKET_FLAG_RELIABLE));
    enet_host_flush(client);
    bool back = false;
    while (!back) {
      while (enet_host_service(server, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          enet_peer_send(e.peer, 0, enet_packet_create(e.packet->data, e.packet->dataLength, ENET_PACKET_FLAG_RELIABLE));
          enet_packet_destroy(e.packet);
          enet_host_flush(server);
        }
      }
      while (enet_host_service(client, &e, 0) > 0) {
        if (e.type == ENET_EVENT_TYPE_RECEIVE) {
          back = true;
          enet_packet_destroy(e.packet);
        }
      }
    }
  }
  enet_peer_disconnect_now(peer, 0);
  enet_host_destroy(client);
  enet_host_destroy(server);
}
BENCHMARK(BM_EnetEcho)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A remote call to all players, the sender included: out to the relay and back.
void BM_RelayCallRoundTrip(benchmark::State& state) {
  bw::rooms::RoomRelay relay(bw::rooms::RelayOptions{});
  if (!relay.Start()) {
    state.SkipWithError("relay did not start");
    return;
  }
  bw::EnetRoomClient client("127.0.0.1", relay.Port());
  int calls = 0;
  auto sub = client.Subscribe([&](const bw::RoomEvent& e) { calls += e.kind == bw::RoomEventKind::RemoteCall; });
  bw::ConnectSettings s;
  s.appVersion = "v1.0";
  client.Connect(s);
  bool asked = false;
  while (!client.InRoom()) {
    relay.Pump(0);
    client.PumpFor(1);
    if (client.InLobby() && !asked) {
      bw::RoomOptions o;
      o.maxPlayers = 2;
      asked = client.CreateRoom("bench", o);
    }
  }
  for (auto _ : state) {
    const int want = calls + 1;
    client.SendRemoteCall(1, "SendStartGame", bw::RpcTarget::All);
    client.Pump();  // flushes the call
    while (calls < want) {
      relay.Pump(0);
      client.Pump();
    }
  }
}
BENCHMARK(BM_RelayCallRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

// 2,000 players on one load host (many peers, one socket), in 1,000 rooms of two; each
// owner streams one value of `bytes` per 0.1 s. One iteration is one second of traffic;
// the relay runs alone on its thread.
void BM_RelayThousandRooms(benchmark::State& state) {
  using bw::roomwire::Request;
  using bw::roomwire::RequestKind;
  const int rooms = 1000;
  const std::size_t bytes = static_cast<std::size_t>(state.range(0));
  bw::rooms::RoomRelay relay(bw::rooms::RelayOptions{});
  if (!relay.Start()) {
    state.SkipWithError("relay did not start");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<double> relayCpu{0};
  std::thread relayThread([&] {
    while (!stop) {
      const double t0 = ThreadCpuSeconds();
      relay.Pump(1);
      relayCpu = relayCpu + (ThreadCpuSeconds() - t0);
    }
  });

  ENetHost* load = enet_host_create(nullptr, 2 * rooms, 1, 0, 0);
  ENetAddress to{};
  enet_address_set_host_ip(&to, "127.0.0.1");
  to.port = relay.Port();
  std::vector<ENetPeer*> peers;
  for (int i = 0; i < 2 * rooms; ++i) peers.push_back(enet_host_connect(load, &to, 1, 0));
  auto send = [&](ENetPeer* p, const Request& r) {
    const auto b = bw::roomwire::Encode(r);
    enet_peer_send(p, 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
  };
  std::uint64_t received = 0, streamsIn = 0;
  int connected = 0;
  auto drain = [&](int waitMs) {
    ENetEvent e;
    int wait = waitMs;
    while (enet_host_service(load, &e, static_cast<enet_uint32>(wait)) > 0) {
      wait = 0;
      if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        if (e.packet->dataLength > 0 && (e.packet->data[0] & 8)) ++streamsIn;  // a stream note
        enet_packet_destroy(e.packet);
      }
    }
  };
  while (connected < 2 * rooms) drain(5);
  // Each step of the set-up waits for the relay's answers (a bounded wait).
  auto settle = [&](std::uint64_t notes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (received < notes && std::chrono::steady_clock::now() < until) drain(2);
  };
  for (int i = 0; i < 2 * rooms; ++i) {
    Request hello;
    hello.text = "v1.0";
    hello.nick = "p" + std::to_string(i);
    hello.autoJoinLobby = false;
    send(peers[i], hello);
  }
  settle(2u * rooms);  // Connected
  for (int r = 0; r < rooms; ++r) {
    Request create;
    create.kind = RequestKind::CreateRoom;
    create.text = "r" + std::to_string(r);
    create.options.maxPlayers = 2;
    send(peers[2 * r], create);
  }
  settle(4u * rooms);  // CreatedRoom, JoinedRoom
  for (int r = 0; r < rooms; ++r) {
    Request join;
    join.kind = RequestKind::JoinRoom;
    join.text = "r" + std::to_string(r);
    send(peers[2 * r + 1], join);
  }
  settle(6u * rooms);  // JoinedRoom, PlayerEntered
  // Each player owns one object: player 1 (creator) and 2 (joiner) of its room.
  for (int i = 0; i < 2 * rooms; ++i) {
    Request make;
    make.kind = RequestKind::Instantiate;
    make.object.id = (i % 2 + 1) * 1000 + 1;
    make.object.prefabName = i % 2 ? "PreSyncClient" : "PreSyncServer";
    send(peers[i], make);
  }
  settle(8u * rooms);  // ObjectInstantiated to the other player

  Request stream;
  stream.kind = RequestKind::Stream;
  stream.values = {bw::NetBytes(bytes, 0x5a)};
  std::uint64_t sent = 0;
  double cpu = 0, wall = 0;
  std::uint64_t delivered = 0;
  for (auto _ : state) {
    const double cpu0 = relayCpu;
    const std::uint64_t in0 = streamsIn;
    const auto start = std::chrono::steady_clock::now();
    for (int tick = 0; tick < 10; ++tick) {
      const auto due = start + std::chrono::milliseconds(100 * tick);
      while (std::chrono::steady_clock::now() < due) drain(1);
      for (int i = 0; i < 2 * rooms; ++i) {
        stream.object.id = (i % 2 + 1) * 1000 + 1;
        send(peers[i], stream);
        ++sent;
      }
      enet_host_flush(load);
    }
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(1)) drain(1);
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cpu += relayCpu - cpu0;
    delivered += streamsIn - in0;
  }
  stop = true;
  relayThread.join();
  for (ENetPeer* p : peers) enet_peer_disconnect_now(p, 0);
  enet_host_destroy(load);
  state.counters["relay_core_share"] = wall > 0 ? cpu / wall : 0;
  state.counters["streams_sent_per_s"] = wall > 0 ? static_cast<double>(sent) / wall : 0;
  state.counters["streams_delivered_per_s"] = wall > 0 ? static_cast<double>(delivered) / wall : 0;
  state.counters["relay_rooms"] = static_cast<double>(relay.Stats().rooms);
  state.counters["relay_refused"] = static_cast<double>(relay.Stats().refused);
}
BENCHMARK(BM_RelayThousandRooms)->Arg(64)->Arg(2048)->Iterations(3)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

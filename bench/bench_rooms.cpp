// The room relay on the loopback:
//  - the round trip of a remote call through the relay beside a raw ENet echo;
//  - a relay holding 1,000 rooms of two whose owners stream values at 10 Hz, with the
//    relay's own thread CPU time over the run (its share of one core).
#include <benchmark/benchmark.h>

#include <enet/enet.h>

#include <pthread.h>
#include <sched.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/rooms/EnetRoomClient.h"
#include "engine/services/rooms/wire/EnetSocket.h"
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

// The kernel's count of datagrams dropped at a UDP socket of this port (its receive buffer
// was full), from /proc/net/udp; 0 when not found.
std::uint64_t UdpDrops(std::uint16_t port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  std::getline(in, line);  // the heading
  while (std::getline(in, line)) {
    std::istringstream f(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode, ref, pointer;
    std::uint64_t drops = 0;
    if (!(f >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode >> ref >>
          pointer >> drops))
      continue;
    const auto colon = local.find(':');
    if (colon != std::string::npos && std::stoul(local.substr(colon + 1), nullptr, 16) == port) return drops;
  }
  return 0;
}

std::uint16_t LocalPort(ENetHost* host) {
  sockaddr_in a{};
  socklen_t n = sizeof a;
  getsockname(host->socket, reinterpret_cast<sockaddr*>(&a), &n);
  return ntohs(a.sin_port);
}

// Seconds a thread has waited, runnable, for a core (the kernel's schedstat); the benchmark
// shares its machine, and a relay that waits there is behind however light its work.
double RunQueueSeconds(const std::string& schedstat) {
  std::ifstream in(schedstat);
  std::uint64_t onCpu = 0, waiting = 0;
  in >> onCpu >> waiting;
  return static_cast<double>(waiting) * 1e-9;
}

std::uint64_t NowNs() {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count());
}

double Percentile(std::vector<double>& v, double p) {
  if (v.empty()) return 0;
  const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1));
  std::nth_element(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), v.end());
  return v[k];
}

// Players on load hosts (up to 1,000 peers on one socket each, each host on its own thread),
// in rooms of two; each player owns one object and streams one value of `bytes` per 0.1 s to
// the other player. One iteration is one second of traffic; the relay runs alone on its
// thread. Arguments: the stream's bytes, the rooms, and the socket buffers of the relay and
// of each load host in MiB (0: ENet's 256 KiB; a load host stands for 1,000 devices, each
// with a socket of its own, so it needs the buffers of many).
//
// Besides the rates, where a stream could be lost is counted: datagrams the kernel dropped
// at the relay's or the load hosts' sockets (a full receive buffer), the load threads' core
// share (a receiver too busy to read), the ENet send window of the load peers (its
// throttle, of 32) and each stream's time from send to arrival (stamped in its bytes).
class LoadHost {
 public:
  LoadHost(std::uint16_t relayPort, int players, int firstPlayer, std::size_t bufferBytes) : first_(firstPlayer) {
    host_ = enet_host_create(nullptr, static_cast<std::size_t>(players), 1, 0, 0);
    if (bufferBytes > 0) bw::GrowSocketBuffers(host_->socket, bufferBytes);
    ENetAddress to{};
    enet_address_set_host_ip(&to, "127.0.0.1");
    to.port = relayPort;
    for (int i = 0; i < players; ++i) peers_.push_back(enet_host_connect(host_, &to, 1, 0));
  }
  ~LoadHost() {
    for (ENetPeer* p : peers_) enet_peer_disconnect_now(p, 0);
    enet_host_destroy(host_);
  }
  LoadHost(const LoadHost&) = delete;
  LoadHost& operator=(const LoadHost&) = delete;

  int Players() const { return static_cast<int>(peers_.size()); }
  // The player number across all hosts: 2r and 2r + 1 share room r.
  int PlayerNumber(int i) const { return first_ + i; }
  void Send(int i, const bw::roomwire::Request& r) {
    const auto b = bw::roomwire::Encode(r);
    enet_peer_send(peers_[static_cast<std::size_t>(i)], 0, enet_packet_create(b.data(), b.size(), ENET_PACKET_FLAG_RELIABLE));
  }
  void Flush() { enet_host_flush(host_); }
  // Handles what arrived, waiting at most waitMs for the first event.
  void Drain(int waitMs) {
    ENetEvent e;
    int wait = waitMs;
    while (enet_host_service(host_, &e, static_cast<enet_uint32>(wait)) > 0) {
      wait = 0;
      if (e.type == ENET_EVENT_TYPE_CONNECT) ++connected;
      if (e.type == ENET_EVENT_TYPE_RECEIVE) {
        ++received;
        if (e.packet->dataLength > 0 && (e.packet->data[0] & 8)) Stream(*e.packet);  // a stream note
        enet_packet_destroy(e.packet);
      }
    }
  }
  // One second of traffic from `start`: ten ticks of every player's stream.
  void StreamOneSecond(std::chrono::steady_clock::time_point start, std::size_t bytes) {
    const double cpu0 = ThreadCpuSeconds(), wait0 = RunQueueSeconds("/proc/thread-self/schedstat");
    bw::roomwire::Request stream;
    stream.kind = bw::roomwire::RequestKind::Stream;
    stream.values = {bw::NetBytes(bytes, 0x5a)};
    auto& payload = std::get<bw::NetBytes>(stream.values[0]);
    for (int tick = 0; tick < 10; ++tick) {
      const auto due = start + std::chrono::milliseconds(100 * tick);
      while (std::chrono::steady_clock::now() < due) Drain(1);
      for (int i = 0; i < Players(); ++i) {
        stream.object.id = (PlayerNumber(i) % 2 + 1) * 1000 + 1;
        const std::uint64_t at = NowNs();
        std::memcpy(payload.data(), &at, sizeof at);
        Send(i, stream);
        ++sent;
      }
      Flush();
    }
    while (std::chrono::steady_clock::now() < start + std::chrono::seconds(1)) Drain(1);
    cpu += ThreadCpuSeconds() - cpu0;
    runQueue += RunQueueSeconds("/proc/thread-self/schedstat") - wait0;
  }
  std::uint16_t Port() const { return LocalPort(host_); }
  const std::vector<ENetPeer*>& Peers() const { return peers_; }

  int connected = 0;
  std::uint64_t received = 0, streamsIn = 0, sent = 0;
  double cpu = 0, runQueue = 0;
  std::vector<double> latencyMs;

 private:
  void Stream(const ENetPacket& packet) {
    ++streamsIn;
    auto note = bw::roomwire::DecodeNote(packet.data, packet.dataLength);
    if (!note || note->event.args.empty()) return;
    const auto* b = std::get_if<bw::NetBytes>(&note->event.args[0]);
    if (!b || b->size() < sizeof(std::uint64_t)) return;
    std::uint64_t sentAt;
    std::memcpy(&sentAt, b->data(), sizeof sentAt);
    latencyMs.push_back(static_cast<double>(NowNs() - sentAt) * 1e-6);
  }

  int first_;
  ENetHost* host_ = nullptr;
  std::vector<ENetPeer*> peers_;
};

void BM_RelayStreams(benchmark::State& state) {
  using bw::roomwire::Request;
  using bw::roomwire::RequestKind;
  const std::size_t bytes = std::max<std::size_t>(static_cast<std::size_t>(state.range(0)), sizeof(std::uint64_t));
  const int rooms = static_cast<int>(state.range(1));
  const int players = 2 * rooms;
  constexpr int kPlayersPerHost = 1000;
  bw::rooms::RelayOptions options;
  options.statusEvery = std::chrono::seconds(0);
  options.socketBufferBytes = static_cast<std::size_t>(state.range(2)) << 20;
  bw::rooms::RoomRelay relay(options);
  if (!relay.Start()) {
    state.SkipWithError("relay did not start");
    return;
  }
  std::atomic<bool> stop{false};
  std::atomic<double> relayCpu{0};
  std::atomic<pid_t> relayTid{0};
  std::atomic<bool> realtime{false};
  std::thread relayThread([&] {
    relayTid = gettid();
    // With BW_BENCH_RELAY_REALTIME=1 (and the right to), the relay's thread takes a core
    // before the machine's other work: what it costs is then its own, not the queue's.
    if (const char* rt = std::getenv("BW_BENCH_RELAY_REALTIME"); rt && std::string(rt) == "1") {
      sched_param param{};
      param.sched_priority = 1;
      realtime = pthread_setschedparam(pthread_self(), SCHED_FIFO, &param) == 0;
    }
    while (!stop) {
      const double t0 = ThreadCpuSeconds();
      relay.Pump(1);
      relayCpu = relayCpu + (ThreadCpuSeconds() - t0);
    }
  });
  while (!relayTid) std::this_thread::yield();
  const std::string relaySchedstat = "/proc/self/task/" + std::to_string(relayTid) + "/schedstat";

  std::vector<std::unique_ptr<LoadHost>> hosts;
  for (int first = 0; first < players; first += kPlayersPerHost)
    hosts.push_back(std::make_unique<LoadHost>(relay.Port(), std::min(kPlayersPerHost, players - first), first,
                                               static_cast<std::size_t>(state.range(3)) << 20));
  auto drainAll = [&](int waitMs) {
    for (auto& h : hosts) h->Drain(waitMs);
  };
  auto total = [&](auto field) {
    std::uint64_t n = 0;
    for (auto& h : hosts) n += static_cast<std::uint64_t>((*h).*field);
    return n;
  };
  // Each step of the set-up waits for the relay's answers (a bounded wait).
  auto settle = [&](std::uint64_t notes) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (total(&LoadHost::received) < notes && std::chrono::steady_clock::now() < until) drainAll(1);
  };
  auto each = [&](auto&& f) {
    for (auto& h : hosts)
      for (int i = 0; i < h->Players(); ++i) f(*h, i, h->PlayerNumber(i));
    for (auto& h : hosts) h->Flush();
  };
  {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (static_cast<int>(total(&LoadHost::connected)) < players && std::chrono::steady_clock::now() < until) drainAll(1);
  }
  each([](LoadHost& h, int i, int n) {
    Request hello;
    hello.text = "v1.0";
    hello.nick = "p" + std::to_string(n);
    hello.autoJoinLobby = false;
    h.Send(i, hello);
  });
  settle(static_cast<std::uint64_t>(players));  // Connected
  each([](LoadHost& h, int i, int n) {
    if (n % 2) return;
    Request create;
    create.kind = RequestKind::CreateRoom;
    create.text = "r" + std::to_string(n / 2);
    create.options.maxPlayers = 2;
    h.Send(i, create);
  });
  settle(2u * static_cast<std::uint64_t>(players));  // CreatedRoom, JoinedRoom
  each([](LoadHost& h, int i, int n) {
    if (!(n % 2)) return;
    Request join;
    join.kind = RequestKind::JoinRoom;
    join.text = "r" + std::to_string(n / 2);
    h.Send(i, join);
  });
  settle(3u * static_cast<std::uint64_t>(players));  // JoinedRoom, PlayerEntered
  // Each player owns one object: player 1 (creator) and 2 (joiner) of its room.
  each([](LoadHost& h, int i, int n) {
    Request make;
    make.kind = RequestKind::Instantiate;
    make.object.id = (n % 2 + 1) * 1000 + 1;
    make.object.prefabName = n % 2 ? "PreSyncClient" : "PreSyncServer";
    h.Send(i, make);
  });
  settle(4u * static_cast<std::uint64_t>(players));  // ObjectInstantiated to the other player
  if (relay.Stats().players != static_cast<std::size_t>(players)) {
    state.SkipWithError("the rooms did not fill");
    stop = true;
    relayThread.join();
    return;
  }

  const std::uint16_t relayPort = relay.Port();
  const std::uint64_t relayDrops0 = UdpDrops(relayPort);
  std::uint64_t loadDrops0 = 0;
  for (auto& h : hosts) loadDrops0 += UdpDrops(h->Port());
  for (auto& h : hosts) h->latencyMs.clear();
  double cpu = 0, wall = 0, worstRound = 1e18, relayWait = 0;
  std::uint64_t delivered = 0;
  const std::uint64_t sent0 = total(&LoadHost::sent);
  for (auto _ : state) {
    const double cpu0 = relayCpu, wait0 = RunQueueSeconds(relaySchedstat);
    const std::uint64_t in0 = total(&LoadHost::streamsIn);
    const auto start = std::chrono::steady_clock::now() + std::chrono::milliseconds(5);
    std::vector<std::thread> threads;
    for (auto& h : hosts) threads.emplace_back([&h, start, bytes] { h->StreamOneSecond(start, bytes); });
    for (auto& t : threads) t.join();
    const double roundWall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::uint64_t in = total(&LoadHost::streamsIn) - in0;
    wall += roundWall;
    cpu += relayCpu - cpu0;
    relayWait += RunQueueSeconds(relaySchedstat) - wait0;
    delivered += in;
    worstRound = std::min(worstRound, static_cast<double>(in) / roundWall);
  }
  double throttle = 0, throttleMin = 1e9, rtt = 0, loadCpu = 0, loadWait = 0;
  std::uint64_t loadDrops = 0;
  std::vector<double> latency;
  for (auto& h : hosts) {
    for (ENetPeer* p : h->Peers()) {
      throttle += p->packetThrottle;
      throttleMin = std::min<double>(throttleMin, p->packetThrottle);
      rtt += p->roundTripTime;
    }
    loadCpu = std::max(loadCpu, h->cpu);
    loadWait = std::max(loadWait, h->runQueue);
    loadDrops += UdpDrops(h->Port());
    latency.insert(latency.end(), h->latencyMs.begin(), h->latencyMs.end());
  }
  const std::uint64_t relayDrops = UdpDrops(relayPort) - relayDrops0;
  const std::uint64_t sent = total(&LoadHost::sent) - sent0;
  stop = true;
  relayThread.join();
  const auto stats = relay.Stats();
  hosts.clear();
  state.counters["relay_core_share"] = wall > 0 ? cpu / wall : 0;
  // Of the wall time, what the relay's thread spent waiting for a core it was ready to use.
  state.counters["relay_waiting_share"] = wall > 0 ? relayWait / wall : 0;
  state.counters["load_core_share_max"] = wall > 0 ? loadCpu / wall : 0;  // the busiest load thread
  state.counters["load_waiting_share_max"] = wall > 0 ? loadWait / wall : 0;
  state.counters["streams_sent_per_s"] = wall > 0 ? static_cast<double>(sent) / wall : 0;
  state.counters["streams_delivered_per_s"] = wall > 0 ? static_cast<double>(delivered) / wall : 0;
  state.counters["worst_round_per_s"] = worstRound;
  state.counters["latency_p50_ms"] = Percentile(latency, 0.5);
  state.counters["latency_p99_ms"] = Percentile(latency, 0.99);
  state.counters["drops_at_relay"] = static_cast<double>(relayDrops);
  state.counters["drops_at_load"] = static_cast<double>(loadDrops - loadDrops0);
  state.counters["load_throttle_avg"] = throttle / static_cast<double>(players);
  state.counters["load_throttle_min"] = throttleMin;
  state.counters["load_rtt_ms"] = rtt / static_cast<double>(players);
  state.counters["relay_buffer_kib"] = static_cast<double>(relay.ReceiveBufferBytes() / 1024);
  state.counters["relay_rooms"] = static_cast<double>(stats.rooms);
  state.counters["relay_refused"] = static_cast<double>(stats.refused);
  state.counters["relay_realtime"] = realtime ? 1 : 0;
}
// The case of the report: 2 KiB streams over 1,000 rooms, with ENet's own buffers on both
// sides, with the relay's (16 MiB; 4 MiB is what a capped system gives), and with both; then
// the most rooms one relay process holds (ENet numbers at most 4,095 peers a host).
BENCHMARK(BM_RelayStreams)
    ->ArgNames({"bytes", "rooms", "relay_mib", "load_mib"})
    ->Args({64, 1000, 0, 0})
    ->Args({2048, 1000, 0, 0})
    ->Args({2048, 1000, 16, 0})
    ->Args({2048, 1000, 4, 16})
    ->Args({2048, 1000, 16, 16})
    ->Args({64, 2000, 16, 16})
    ->Args({2048, 2000, 16, 16})
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

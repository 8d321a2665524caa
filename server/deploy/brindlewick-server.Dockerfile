# syntax=docker/dockerfile:1
# The leaderboard service in a container, built from this source tree (run from its top):
#   docker build -f server/deploy/brindlewick-server.Dockerfile -t brindlewick-server .
#   docker run -d -p 8765:8765 -v brindlewick-data:/var/lib/brindlewick-server \
#     -e BRINDLEWICK_OPERATOR_TOKEN=... brindlewick-server
# Options after the image name replace the default ones (CMD), e.g. --redis HOST:PORT.

FROM debian:bookworm AS build
# What configuring the whole tree needs (scripts/setup-deps.sh, less the tests' packages).
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      build-essential cmake ninja-build pkg-config \
      libsqlite3-dev libcurl4-openssl-dev libcpp-httplib-dev libboost-dev \
      nlohmann-json3-dev libpugixml-dev libglm-dev libcli11-dev \
      libbullet-dev libpng-dev libturbojpeg0-dev libenet-dev libhiredis-dev \
      libavcodec-dev libavformat-dev libswscale-dev libavutil-dev \
 && rm -rf /var/lib/apt/lists/*
WORKDIR /src
COPY . .
RUN cmake -S . -B /build -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRINDLEWICK_TESTS=OFF \
 && cmake --build /build --target brindlewick-server

FROM debian:bookworm-slim
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends libsqlite3-0 libhiredis0.14 \
 && rm -rf /var/lib/apt/lists/* \
 && useradd --system --home-dir /var/lib/brindlewick-server --shell /usr/sbin/nologin brindlewick \
 && mkdir -p /var/lib/brindlewick-server \
 && chown brindlewick: /var/lib/brindlewick-server
COPY --from=build /build/server/brindlewick-server /usr/local/bin/brindlewick-server
USER brindlewick
VOLUME /var/lib/brindlewick-server
EXPOSE 8765
# SIGTERM (docker stop) stores and answers the posts already taken, then exits.
STOPSIGNAL SIGTERM
# /healthz answers 200 while the store answers; bash alone asks it, no HTTP client needed.
HEALTHCHECK --interval=30s --timeout=5s --start-period=60s \
  CMD ["bash", "-c", "exec 3<>/dev/tcp/127.0.0.1/8765 && printf 'GET /healthz HTTP/1.0\\r\\n\\r\\n' >&3 && head -n 1 <&3 | grep -q ' 200 '"]
ENTRYPOINT ["/usr/local/bin/brindlewick-server"]
CMD ["--listen", "0.0.0.0:8765", "--db", "/var/lib/brindlewick-server/brindlewick-server.db"]

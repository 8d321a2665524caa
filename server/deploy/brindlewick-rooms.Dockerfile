# syntax=docker/dockerfile:1
# The room relay of online races in a container, built from this source tree (run from its
# top):
#   docker build -f server/deploy/brindlewick-rooms.Dockerfile -t brindlewick-rooms .
#   docker run -d -p 5055:5055/udp brindlewick-rooms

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
 && cmake --build /build --target brindlewick-rooms

FROM debian:bookworm-slim
# The relay links the game's engine, and with it these libraries.
RUN apt-get update \
 && DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends \
      libenet7 libsqlite3-0 libcurl4 libpng16-16 libturbojpeg0 libbullet3.24 libpugixml1v5 \
 && rm -rf /var/lib/apt/lists/* \
 && useradd --system --no-create-home --shell /usr/sbin/nologin brindlewick
COPY --from=build /build/server/brindlewick-rooms /usr/local/bin/brindlewick-rooms
USER brindlewick
EXPOSE 5055/udp
STOPSIGNAL SIGTERM
ENTRYPOINT ["/usr/local/bin/brindlewick-rooms"]
CMD ["--listen", "0.0.0.0:5055"]

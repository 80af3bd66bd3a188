// reputation-standin: a stand-in for the file-reputation service on the loopback interface.
//
//   reputation-standin [--port N] [--status S]
//
// Answers every GET with a JSON body whose last member is "db_stat":S inside an array's last
// object, so the status stands between "db_stat\":" and "}]" (S defaults to 2, "safe"; an empty
// S gives the unknown-file answer). Prints "127.0.0.1:<port>" on its first line once listening
// (port 0, the default, takes a free one) and each request line on stderr. Runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

std::string QueryValue(const std::string& requestLine, const std::string& key) {
  const std::string marker = key + "=";
  const std::size_t at = requestLine.find(marker);
  if (at == std::string::npos) {
    return {};
  }
  const std::size_t start = at + marker.size();
  const std::size_t end = requestLine.find_first_of("& ", start);
  return requestLine.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

void SendAll(int fd, const std::string& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n <= 0) {
      return;
    }
    sent += static_cast<std::size_t>(n);
  }
}

void Serve(int fd, const std::string& status) {
  std::string head;
  char buffer[4096];
  while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
    const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
    if (n <= 0) {
      return;
    }
    head.append(buffer, static_cast<std::size_t>(n));
  }
  const std::string requestLine = head.substr(0, head.find("\r\n"));
  std::fprintf(stderr, "%s\n", requestLine.c_str());
  const std::string body = "{\"status\":0,\"data\":[{\"md5\":\"" + QueryValue(requestLine, "md5") +
                           "\",\"db_stat\":" + status + "}]}";
  SendAll(fd, "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                  std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
}

}  // namespace

int main(int argc, char** argv) {
  int port = 0;
  std::string status = "2";
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--port" && i + 1 < argc) {
      port = std::atoi(argv[++i]);
    } else if (arg == "--status" && i + 1 < argc) {
      status = argv[++i];
    } else {
      std::fprintf(stderr, "usage: reputation-standin [--port N] [--status S]\n");
      return 2;
    }
  }
  std::signal(SIGPIPE, SIG_IGN);
  const int listener = socket(AF_INET, SOCK_STREAM, 0);
  const int yes = 1;
  setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 8) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::perror("reputation-standin");
    return 1;
  }
  std::printf("127.0.0.1:%u\n", static_cast<unsigned>(ntohs(address.sin_port)));
  std::fflush(stdout);
  for (;;) {
    const int connection = accept(listener, nullptr, nullptr);
    if (connection < 0) {
      continue;
    }
    Serve(connection, status);
    close(connection);
  }
}

#pragma once
// Runs the `openssl` command-line tool in a temporary folder, so that signatures
// are checked against an implementation other than our own.

#include "tests/payment/TempFolder.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

class OpenSslTool {
public:
    std::filesystem::path path(const std::string& name) const { return m_dir.path() / name; }

    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const
    {
        std::ifstream in(path(name), std::ios::binary);
        std::ostringstream out;
        out << in.rdbuf();
        return out.str();
    }

    // Runs `openssl <arguments>` in the folder; true when it exits with 0.
    bool run(const std::string& arguments) const
    {
        std::string command = "cd '" + m_dir.path().string() + "' && openssl " + arguments + " >/dev/null 2>&1";
        return std::system(command.c_str()) == 0;
    }

    // A new RSA key pair of `bits`: <name>.key (PKCS#1 PEM) and <name>.pub
    // (SubjectPublicKeyInfo PEM). Returns false when the tool fails.
    bool makeKeyPair(const std::string& name, int bits) const
    {
        return run("genpkey -algorithm RSA -pkeyopt rsa_keygen_bits:" + std::to_string(bits) + " -out " + name +
                   ".p8") &&
            run("rsa -in " + name + ".p8 -traditional -out " + name + ".key") &&
            run("rsa -in " + name + ".p8 -pubout -out " + name + ".pub");
    }

    // The Base64 body of a PEM file: its lines without the marker lines, joined.
    std::string pemBody(const std::string& name) const
    {
        std::istringstream in(read(name));
        std::string line, body;
        while (std::getline(in, line)) {
            if (line.rfind("-----", 0) != 0)
                body += line;
        }
        return body;
    }

private:
    TempFolder m_dir;
};

<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>no sound</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>Sending: %1 · cannot be announced to ORVA: the mDNS service (avahi-daemon) is not running on this computer</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>Sending: %1 · cannot be announced to ORVA: %2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>Sending: %1 · without sound, this computer's sound cannot be captured: %2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>Start avahi-daemon (sudo systemctl enable --now avahi-daemon) and this source appears in the ORVA list on the same network.</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>Until it is announced, this source is not in the ORVA list. Check that avahi-daemon is running and look for errors in the system log.</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>The screen chosen in the sharing dialog</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>The window chosen in the sharing dialog</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>Region (of the screen chosen in the sharing dialog)</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>Screen to Send</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>Width </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>Height </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>The name shown in ORVA's input list. Leave it empty to use 'computer name - Screen number'.</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>Frame Rate</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>Resolution</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>Native</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>Screens larger than 1920×1080 are scaled down before sending (less network traffic).</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>Send This Computer's Sound Too</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>Start When the Computer Starts</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>Advanced</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>Show Only on This ORVA</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>Every ORVA (leave empty)</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>Enter the name of the computer that runs the receiving ORVA, and other ORVA computers will not list this source. This is not a security feature: an OMT program that knows the address can still receive it.</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>To send the screen, macOS needs the 'Screen &amp; System Audio Recording' permission. Press the button below, turn on 'ORVA Riradi Dezuro' in System Settings, then open this app again.</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>Request Permission</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>Open System Settings</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>System Language</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>About</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>Display %1 (%2×%3)</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>Window: %1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>Region (Display %1)</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>Window: %1 (not open)</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>Start with the system could not be changed: %1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>Stopped</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>Still Picture</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>Sending a still picture: Display %1, which was being sent, was disconnected. Sending resumes when it is connected again.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>Sending a still picture: the window '%1', which was being sent, was closed. Sending resumes when a window with the same title opens.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>Sending a still picture: the screen cannot be captured: %1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>Display %1 (not connected)</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>On Air</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>Sending</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● Sending to ORVA · On Air</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● Sending to ORVA</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Stop Sending</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Start Sending</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>Cannot start: %1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>There is a problem capturing the screen: %1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>Sending: %1 · receivers %2 · %3×%4 · %5 fps · %6 Mbps</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>on air in ORVA</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>in ORVA's Preview</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>Sending: %1 · waiting for a receiving ORVA</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>Press 'Start Sending' and this screen appears in the input list of ORVA on the same network.</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>Not in ORVA? Check that both computers are on the same network and that the firewall allows 'ORVA Riradi Dezuro'.</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>Disconnect</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>Disconnect this PC from the ORVA account? It disappears from [My devices] in ORVA, and to use it again you have to enter the device PIN again.</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>Connect to my ORVA</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA removed this PC. To use it again, enter the device PIN again.</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>Enter the device PIN once and this PC appears in ORVA under Add Input › ORVA PC Capture › [My devices]; when ORVA chooses it, it starts sending at once.</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>Connected: ORVA account</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>Connected: the ORVA of %1</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>The 8-character device PIN in ORVA Settings › My devices (not the 6-character connection code next to a QR code)</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA is receiving this PC. When the input is deleted in ORVA, it goes back to how it was before.</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA is looking at its device list (a small preview of this screen is sent every few seconds).</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>When ORVA chooses this PC, it starts sending at once. Same network only.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>Connecting to the ORVA server…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>Connecting…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>Connect</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>Sends the screen of this computer to ORVA on the same network with Open Media Transport (OMT).</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Start Sending</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Stop Sending</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>Quit</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>Sending to ORVA (receivers: %1)</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>Sending (receivers: %1)</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>Still picture (display disconnected)</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>Still picture (window closed)</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>Still picture (screen cannot be captured)</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>Sending to ORVA: ORVA chose this PC.</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>A device PIN has 8 characters (never the digits 0 and 1 or the letters O, I and L).</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>The ORVA server did not answer in time. Try again in a moment.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>Cannot reach the ORVA server. Check the internet connection.</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>ORVA server error (%1)</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>No account has this PIN. Check the 8-character device PIN in ORVA Settings › My devices.</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>This account has too many connected devices. Remove one you no longer use in ORVA Settings › My devices.</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>Too many tries. Try again in %1 min.</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>Cannot store the connection on this PC: %1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA chose this PC, but sending cannot start: %1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 is not a usable address</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 is not encrypted and not on this PC</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1: only %2 addresses can be used</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>The ORVA server address is not safe for the device key: %1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>The ORVA relay address is not safe for the device: %1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>The proxy %1 refused the connection.</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407: credentials needed</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403: not allowed</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>The proxy %1 refused the connection (%2).</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>This program cannot use the proxy %1 (set in %2).</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>Cannot reach the proxy %1. Check the proxy settings.</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - Screen %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>Cannot connect to the sound server (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>The sound server does not open the output's monitor</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>The sound server does not answer</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>Cannot open the monitor of the default output (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>Cannot open the audio format (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>Cannot start the capture (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>the sound server stopped</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>the sound server refuses the connection</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>no such device or server</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>the sound server ended the recording</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>the sound server denies access</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>the sound server did not answer in time</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>Lost the connection to the sound server (%1); reconnecting…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>The recording broke off (%1); opening it again…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>Sending the computer's sound needs PulseAudio or PipeWire</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>Process loopback cannot start (%1, needs Windows 10 2004 or later)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>Windows audio does not answer</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>The process-loopback device cannot be opened (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>Windows audio does not open the process-loopback device</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>The default output device cannot be opened (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>the audio device was removed or changed</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>the Windows audio service is not running</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>the device does not take this audio format</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>another program is using the device exclusively</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>there is no output device</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>sound cannot be recorded from this device</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>Windows audio error</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>No session bus, so the screen-sharing portal cannot be used</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>The screen-sharing stream was lost; reconnecting… (%1)</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>The screen-sharing stream was lost and cannot be reconnected: %1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>The chosen region goes beyond the shared screen (%1×%2); only the part on the screen is sent</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>The chosen region lies outside the shared screen (%1×%2); the last picture keeps going out</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>Cannot open the PipeWire screen stream: %1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>No session bus, so the screen-sharing portal cannot be used</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>There is no screen-sharing portal (org.freedesktop.portal.ScreenCast): %1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>This desktop's screen sharing cannot pick a window</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>This desktop's screen sharing cannot pick a screen</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>Screen-sharing portal error: %1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>Screen sharing was cancelled</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>The desktop refused screen sharing</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>The screen-sharing portal gave no screen to send</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>The desktop ended screen sharing</translation>
    </message>
</context>
</TS>

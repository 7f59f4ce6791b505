<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>ohne Ton</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>Sendet: %1 · kann ORVA nicht bekannt gemacht werden: Der mDNS-Dienst (avahi-daemon) läuft auf diesem Computer nicht</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>Sendet: %1 · kann ORVA nicht bekannt gemacht werden: %2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>Sendet: %1 · ohne Ton, der Ton dieses Computers ist nicht abgreifbar: %2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>Starten Sie avahi-daemon (sudo systemctl enable --now avahi-daemon), dann erscheint die Quelle in der ORVA-Liste im selben Netzwerk.</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>Solange die Quelle nicht bekannt gemacht ist, fehlt sie in der ORVA-Liste. Prüfen Sie, ob avahi-daemon läuft und ob das Systemprotokoll Fehler zeigt.</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>Im Freigabedialog gewählter Bildschirm</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>Im Freigabedialog gewähltes Fenster</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>Bereich (des im Freigabedialog gewählten Bildschirms)</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>Bildquelle</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>Breite </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>Höhe </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>Der Name in der Eingangsliste von ORVA. Leer lassen, um „Computername - Bildschirm Nummer“ zu verwenden.</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>Bildrate</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>Auflösung</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>Nativ</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>Bildschirme über 1920×1080 werden vor dem Senden verkleinert (weniger Netzwerkverkehr).</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>Auch den Ton dieses Computers senden</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>Mit dem Computer starten</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>Erweitert</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>Nur auf diesem ORVA zeigen</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>Alle ORVA (leer lassen)</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>Geben Sie den Namen des Computers ein, auf dem das empfangende ORVA läuft; dann führen andere ORVA-Computer diese Quelle nicht auf. Das ist keine Sicherheitsfunktion: Ein OMT-Programm, das die Adresse kennt, kann sie weiterhin empfangen.</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>Zum Senden des Bildschirms braucht macOS die Berechtigung „Bildschirm- &amp; Systemaudioaufnahme“. Klicken Sie auf die Schaltfläche unten, aktivieren Sie „ORVA Riradi Dezuro“ in den Systemeinstellungen und öffnen Sie diese App dann erneut.</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>Berechtigung anfordern</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>Systemeinstellungen öffnen</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>Systemsprache</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>Bildschirm %1 (%2×%3)</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>Fenster: %1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>Bereich (Bildschirm %1)</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>Fenster: %1 (nicht geöffnet)</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>Autostart konnte nicht geändert werden: %1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>Gestoppt</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>Standbild</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>Sendet ein Standbild: Bildschirm %1, der gesendet wurde, ist nicht mehr verbunden. Das Senden geht weiter, sobald er wieder verbunden ist.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>Sendet ein Standbild: Das gesendete Fenster „%1“ wurde geschlossen. Das Senden geht weiter, sobald ein Fenster mit demselben Titel geöffnet wird.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>Sendet ein Standbild: Der Bildschirm kann nicht aufgenommen werden: %1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>Bildschirm %1 (nicht verbunden)</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>On Air</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>Sendet</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● Sendet an ORVA · On Air</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● Sendet an ORVA</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Senden beenden</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Senden starten</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>Start nicht möglich: %1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>Problem bei der Bildschirmaufnahme: %1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>Sendet: %1 · Empfänger %2 · %3×%4 · %5 fps · %6 Mbit/s</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>in ORVA auf Sendung</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>in der ORVA-Vorschau</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>Sendet: %1 · wartet auf ein empfangendes ORVA</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>Klicken Sie auf „Senden starten“, dann erscheint dieser Bildschirm in der Eingangsliste von ORVA im selben Netzwerk.</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>Nicht in ORVA zu sehen? Prüfen Sie, ob beide Computer im selben Netzwerk sind und die Firewall „ORVA Riradi Dezuro“ zulässt.</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>Trennen</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>Diesen PC vom ORVA-Konto trennen? Er verschwindet in ORVA aus [Meine Geräte]; um ihn wieder zu nutzen, müssen Sie die Geräte-PIN erneut eingeben.</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>Mit meinem ORVA verbinden</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA hat diesen PC entfernt. Um ihn wieder zu nutzen, geben Sie die Geräte-PIN erneut ein.</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>Geben Sie die Geräte-PIN einmal ein, dann erscheint dieser PC in ORVA unter Eingang hinzufügen › ORVA-PC-Aufnahme › [Meine Geräte]; wählt ORVA ihn aus, beginnt das Senden sofort.</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>Verbunden: ORVA-Konto</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>Verbunden: ORVA von %1</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>Die 8-stellige Geräte-PIN unter ORVA-Einstellungen › Meine Geräte (nicht der 6-stellige Verbindungscode neben einem QR-Code)</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA empfängt diesen PC. Wird der Eingang in ORVA gelöscht, kehrt er zum vorherigen Zustand zurück.</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA zeigt gerade seine Geräteliste an (alle paar Sekunden wird eine kleine Vorschau dieses Bildschirms gesendet).</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>Wählt ORVA diesen PC aus, beginnt das Senden sofort. Nur im selben Netzwerk.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>Verbindung zum ORVA-Server wird hergestellt…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>Verbindet…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>Verbinden</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>Sendet den Bildschirm dieses Computers per Open Media Transport (OMT) an ORVA im selben Netzwerk.</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>Öffnen</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Senden starten</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Senden beenden</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>Sendet an ORVA (Empfänger: %1)</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>Sendet (Empfänger: %1)</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>Standbild (Bildschirm getrennt)</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>Standbild (Fenster geschlossen)</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>Standbild (Bildschirm kann nicht aufgenommen werden)</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>Sendet an ORVA: ORVA hat diesen PC ausgewählt.</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>Eine Geräte-PIN hat 8 Zeichen (nie die Ziffern 0 und 1 oder die Buchstaben O, I und L).</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>Der ORVA-Server hat nicht rechtzeitig geantwortet. Versuchen Sie es gleich noch einmal.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>Der ORVA-Server ist nicht erreichbar. Prüfen Sie die Internetverbindung.</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>ORVA-Serverfehler (%1)</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>Zu dieser PIN gibt es kein Konto. Prüfen Sie die 8-stellige Geräte-PIN unter ORVA-Einstellungen › Meine Geräte.</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>Mit diesem Konto sind zu viele Geräte verbunden. Entfernen Sie ein nicht mehr genutztes unter ORVA-Einstellungen › Meine Geräte.</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>Zu viele Versuche. Bitte in %1 Min. erneut versuchen.</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>Die Verbindung kann auf diesem PC nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA hat diesen PC ausgewählt, aber das Senden kann nicht starten: %1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 ist keine verwendbare Adresse</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 ist nicht verschlüsselt und liegt nicht auf diesem PC</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1: Nur %2-Adressen sind möglich</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>Die Adresse des ORVA-Servers ist für den Geräteschlüssel nicht sicher: %1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>Die Adresse des ORVA-Relays ist für dieses Gerät nicht sicher: %1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>Der Proxy %1 hat die Verbindung abgelehnt.</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407: Anmeldedaten erforderlich</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403: nicht erlaubt</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>Der Proxy %1 hat die Verbindung abgelehnt (%2).</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>Dieses Programm kann den Proxy %1 nicht verwenden (festgelegt in %2).</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>Der Proxy %1 ist nicht erreichbar. Prüfen Sie die Proxy-Einstellungen.</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - Bildschirm %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>Keine Verbindung zum Soundserver möglich (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>Der Soundserver öffnet den Monitor des Ausgabegeräts nicht</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>Der Soundserver antwortet nicht</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>Der Monitor des Standard-Ausgabegeräts lässt sich nicht öffnen (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>Das Audioformat lässt sich nicht öffnen (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>Die Aufnahme lässt sich nicht starten (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>der Soundserver wurde beendet</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>der Soundserver nimmt die Verbindung nicht an</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>kein solches Gerät und kein solcher Server</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>der Soundserver hat die Aufnahme beendet</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>der Soundserver verweigert den Zugriff</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>der Soundserver hat nicht rechtzeitig geantwortet</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>Die Verbindung zum Soundserver ist abgebrochen (%1); sie wird neu aufgebaut…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>Die Aufnahme ist abgebrochen (%1); sie wird neu geöffnet…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>Für den Computerton wird PulseAudio oder PipeWire benötigt</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>Prozess-Loopback lässt sich nicht starten (%1, benötigt Windows 10 2004 oder neuer)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>Windows-Audio antwortet nicht</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>Das Prozess-Loopback-Gerät lässt sich nicht öffnen (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>Windows-Audio öffnet das Prozess-Loopback-Gerät nicht</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>Das Standard-Ausgabegerät lässt sich nicht öffnen (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>das Audiogerät wurde entfernt oder gewechselt</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>der Windows-Audiodienst läuft nicht</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>das Gerät nimmt dieses Audioformat nicht an</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>ein anderes Programm belegt das Gerät exklusiv</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>es gibt kein Ausgabegerät</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>von diesem Gerät lässt sich kein Ton aufnehmen</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>Windows-Audiofehler</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Ohne Sitzungsbus lässt sich das Bildschirmfreigabe-Portal nicht nutzen</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>Der Bildschirmfreigabe-Stream ist abgebrochen; neue Verbindung wird aufgebaut… (%1)</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>Der Bildschirmfreigabe-Stream ist abgebrochen und kann nicht wieder verbunden werden: %1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>Der gewählte Bereich reicht über den freigegebenen Bildschirm (%1×%2) hinaus; nur der Teil auf dem Bildschirm wird gesendet</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>Der gewählte Bereich liegt außerhalb des freigegebenen Bildschirms (%1×%2); das letzte Bild wird weiter gesendet</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>Der PipeWire-Bildschirmstream lässt sich nicht öffnen: %1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Ohne Sitzungsbus lässt sich das Bildschirmfreigabe-Portal nicht nutzen</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>Kein Bildschirmfreigabe-Portal (org.freedesktop.portal.ScreenCast): %1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>Die Bildschirmfreigabe dieses Desktops kann kein Fenster wählen</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>Die Bildschirmfreigabe dieses Desktops kann keinen Bildschirm wählen</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>Fehler des Bildschirmfreigabe-Portals: %1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>Die Bildschirmfreigabe wurde abgebrochen</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>Der Desktop hat die Bildschirmfreigabe abgelehnt</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>Das Bildschirmfreigabe-Portal hat keinen Bildschirm geliefert</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>Der Desktop hat die Bildschirmfreigabe beendet</translation>
    </message>
</context>
</TS>

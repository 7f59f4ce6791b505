<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fr" sourcelanguage="ko_KR">
<context>
    <name>orva::sender::SenderWindow</name>
    <message>
        <source>소리 없음</source>
        <translation>sans son</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: 이 컴퓨터의 mDNS 서비스(avahi-daemon)가 실행 중이 아닙니다</source>
        <translation>Envoi : %1 · impossible de l'annoncer à ORVA : le service mDNS (avahi-daemon) ne tourne pas sur cet ordinateur</translation>
    </message>
    <message>
        <source>보내는 중: %1 · ORVA 목록에 알릴 수 없습니다: %2</source>
        <translation>Envoi : %1 · impossible de l'annoncer à ORVA : %2</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 이 컴퓨터의 소리를 가져올 수 없어 소리 없이 보냅니다: %2</source>
        <translation>Envoi : %1 · sans son, le son de cet ordinateur ne peut pas être capté : %2</translation>
    </message>
    <message>
        <source>avahi-daemon을 시작하면 (sudo systemctl enable --now avahi-daemon) 같은 네트워크의 ORVA 목록에 나타납니다.</source>
        <translation>Démarrez avahi-daemon (sudo systemctl enable --now avahi-daemon) et cette source apparaîtra dans la liste d'ORVA sur le même réseau.</translation>
    </message>
    <message>
        <source>알리지 못하는 동안에는 ORVA 목록에 나오지 않습니다. avahi-daemon이 실행 중인지, 시스템 로그에 오류가 있는지 확인하세요.</source>
        <translation>Tant qu'elle n'est pas annoncée, cette source n'apparaît pas dans la liste d'ORVA. Vérifiez qu'avahi-daemon tourne et cherchez des erreurs dans le journal système.</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 화면</source>
        <translation>Écran choisi dans la fenêtre de partage</translation>
    </message>
    <message>
        <source>화면 공유 창에서 고른 창</source>
        <translation>Fenêtre choisie dans la fenêtre de partage</translation>
    </message>
    <message>
        <source>영역 지정 (화면 공유 창에서 고른 화면)</source>
        <translation>Zone (de l'écran choisi dans la fenêtre de partage)</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>보낼 화면</source>
        <translation>Écran à envoyer</translation>
    </message>
    <message>
        <source>너비 </source>
        <translation>Largeur </translation>
    </message>
    <message>
        <source>높이 </source>
        <translation>Hauteur </translation>
    </message>
    <message>
        <source>이름</source>
        <translation>Nom</translation>
    </message>
    <message>
        <source>ORVA의 입력 목록에 보이는 이름입니다. 비워 두면 'PC 이름 - 화면 번호'를 씁니다.</source>
        <translation>Le nom affiché dans la liste des entrées d'ORVA. Laissez vide pour utiliser « nom de l'ordinateur - Écran numéro ».</translation>
    </message>
    <message>
        <source>프레임 속도</source>
        <translation>Cadence d'images</translation>
    </message>
    <message>
        <source>해상도</source>
        <translation>Résolution</translation>
    </message>
    <message>
        <source>원본</source>
        <translation>Native</translation>
    </message>
    <message>
        <source>1920×1080보다 큰 화면을 줄여서 보냅니다 (네트워크 사용량이 줄어듭니다).</source>
        <translation>Les écrans de plus de 1920×1080 sont réduits avant l'envoi (moins de trafic réseau).</translation>
    </message>
    <message>
        <source>이 컴퓨터의 소리도 보내기</source>
        <translation>Envoyer aussi le son de cet ordinateur</translation>
    </message>
    <message>
        <source>컴퓨터를 켜면 자동으로 실행</source>
        <translation>Lancer au démarrage de l'ordinateur</translation>
    </message>
    <message>
        <source>고급</source>
        <translation>Avancé</translation>
    </message>
    <message>
        <source>이 ORVA에서만 보이기</source>
        <translation>Visible seulement sur cet ORVA</translation>
    </message>
    <message>
        <source>모든 ORVA (비워 두기)</source>
        <translation>Tous les ORVA (laisser vide)</translation>
    </message>
    <message>
        <source>받을 ORVA가 있는 컴퓨터의 이름을 적으면 다른 ORVA의 목록에는 나오지 않습니다. 보안 기능은 아닙니다: 주소를 아는 OMT 프로그램은 여전히 받을 수 있습니다.</source>
        <translation>Saisissez le nom de l'ordinateur où tourne l'ORVA destinataire : les autres ORVA n'afficheront pas cette source. Ce n'est pas une fonction de sécurité : un programme OMT qui connaît l'adresse peut toujours la recevoir.</translation>
    </message>
    <message>
        <source>macOS에서 화면을 보내려면 '화면 및 시스템 오디오 녹음' 권한이 필요합니다. 아래 버튼을 누르고 시스템 설정에서 'ORVA 화면 보내기'를 켠 뒤, 이 앱을 다시 실행하세요.</source>
        <translation>Pour envoyer l'écran, macOS exige l'autorisation « Enregistrement de l'écran et de l'audio du système ». Cliquez sur le bouton ci-dessous, activez « ORVA Riradi Dezuro » dans Réglages Système, puis rouvrez cette app.</translation>
    </message>
    <message>
        <source>권한 요청</source>
        <translation>Demander l'autorisation</translation>
    </message>
    <message>
        <source>시스템 설정 열기</source>
        <translation>Ouvrir Réglages Système</translation>
    </message>
    <message>
        <source>시스템 언어</source>
        <translation>Langue du système</translation>
    </message>
    <message>
        <source>정보</source>
        <translation>À propos</translation>
    </message>
    <message>
        <source>디스플레이 %1 (%2×%3)</source>
        <translation>Écran %1 (%2×%3)</translation>
    </message>
    <message>
        <source>창: %1</source>
        <translation>Fenêtre : %1</translation>
    </message>
    <message>
        <source>영역 지정 (디스플레이 %1)</source>
        <translation>Zone (écran %1)</translation>
    </message>
    <message>
        <source>창: %1 (열려 있지 않음)</source>
        <translation>Fenêtre : %1 (non ouverte)</translation>
    </message>
    <message>
        <source>자동 실행을 바꿀 수 없습니다: %1</source>
        <translation>Impossible de modifier le lancement au démarrage : %1</translation>
    </message>
    <message>
        <source>멈춤</source>
        <translation>Arrêté</translation>
    </message>
    <message>
        <source>정지 화면</source>
        <translation>Image figée</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 디스플레이 %1의 연결이 끊겼습니다. 다시 연결되면 이어서 보냅니다.</source>
        <translation>Envoi d'une image figée : l'écran %1 qui était envoyé a été déconnecté. L'envoi reprend dès qu'il est reconnecté.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 보내던 창 '%1'이(가) 닫혔습니다. 같은 제목의 창이 열리면 이어서 보냅니다.</source>
        <translation>Envoi d'une image figée : la fenêtre « %1 » qui était envoyée a été fermée. L'envoi reprend dès qu'une fenêtre du même titre s'ouvre.</translation>
    </message>
    <message>
        <source>정지 화면을 보내는 중: 화면을 가져올 수 없습니다: %1</source>
        <translation>Envoi d'une image figée : impossible de capturer l'écran : %1</translation>
    </message>
    <message>
        <source>디스플레이 %1 (연결되어 있지 않음)</source>
        <translation>Écran %1 (non connecté)</translation>
    </message>
    <message>
        <source>방송 중</source>
        <translation>À l'antenne</translation>
    </message>
    <message>
        <source>보내는 중</source>
        <translation>Envoi en cours</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중 · 방송 중</source>
        <translation>● Envoi vers ORVA · À l'antenne</translation>
    </message>
    <message>
        <source>● ORVA로 송출 중</source>
        <translation>● Envoi vers ORVA</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Arrêter l'envoi</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Démarrer l'envoi</translation>
    </message>
    <message>
        <source>시작할 수 없습니다: %1</source>
        <translation>Impossible de démarrer : %1</translation>
    </message>
    <message>
        <source>화면을 가져오는 데 문제가 있습니다: %1</source>
        <translation>Problème de capture de l'écran : %1</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 곳 %2 · %3×%4 · %5 fps · %6 Mbps</source>
        <translation>Envoi : %1 · récepteurs %2 · %3×%4 · %5 fps · %6 Mbit/s</translation>
    </message>
    <message>
        <source>ORVA에서 방송 중</source>
        <translation>à l'antenne dans ORVA</translation>
    </message>
    <message>
        <source>ORVA 미리보기에 있음</source>
        <translation>dans l'aperçu d'ORVA</translation>
    </message>
    <message>
        <source>보내는 중: %1 · 받는 ORVA를 기다리는 중</source>
        <translation>Envoi : %1 · en attente d'un ORVA récepteur</translation>
    </message>
    <message>
        <source>'보내기 시작'을 누르면 같은 네트워크의 ORVA 입력 목록에 이 화면이 나타납니다.</source>
        <translation>Cliquez sur « Démarrer l'envoi » : cet écran apparaîtra dans la liste des entrées d'ORVA sur le même réseau.</translation>
    </message>
    <message>
        <source>ORVA에 보이지 않으면: 두 컴퓨터가 같은 네트워크인지, 방화벽이 'ORVA Riradi Dezuro'를 허용했는지 확인하세요.</source>
        <translation>Absent d'ORVA ? Vérifiez que les deux ordinateurs sont sur le même réseau et que le pare-feu autorise « ORVA Riradi Dezuro ».</translation>
    </message>
    <message>
        <source>연결 끊기</source>
        <translation>Déconnecter</translation>
    </message>
    <message>
        <source>이 PC를 ORVA 계정에서 끊을까요? ORVA의 [내 기기] 목록에서 사라지고, 다시 쓰려면 기기 PIN을 다시 넣어야 합니다.</source>
        <translation>Déconnecter ce PC du compte ORVA ? Il disparaîtra de [Mes appareils] dans ORVA et, pour le réutiliser, il faudra saisir à nouveau le code PIN de l'appareil.</translation>
    </message>
    <message>
        <source>내 ORVA에 연결</source>
        <translation>Connexion à mon ORVA</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC의 연결을 해제했습니다. 다시 쓰려면 기기 PIN을 다시 넣으세요.</source>
        <translation>ORVA a retiré ce PC. Pour le réutiliser, saisissez à nouveau le code PIN de l'appareil.</translation>
    </message>
    <message>
        <source>기기 PIN을 한 번 넣으면 이 PC가 ORVA의 입력 추가 › ORVA PC 캡처 › [내 기기]에 나타나고, ORVA에서 고르면 바로 보내기 시작합니다.</source>
        <translation>Saisissez une fois le code PIN de l'appareil : ce PC apparaîtra dans ORVA sous Ajouter une entrée › Capture PC ORVA › [Mes appareils] ; dès qu'ORVA le choisit, l'envoi commence.</translation>
    </message>
    <message>
        <source>연결됨: ORVA 계정</source>
        <translation>Connecté : compte ORVA</translation>
    </message>
    <message>
        <source>연결됨: %1 계정의 ORVA</source>
        <translation>Connecté : ORVA de %1</translation>
    </message>
    <message>
        <source>ORVA 설정 › 내 기기에 있는 8자리 기기 PIN (QR 옆 6자리 식별 코드와 다릅니다)</source>
        <translation>Le code PIN de l'appareil à 8 caractères, dans Paramètres ORVA › Mes appareils (pas le code de connexion à 6 caractères près d'un QR code)</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 받고 있습니다. ORVA에서 입력을 지우면 보내기 전 상태로 돌아갑니다.</source>
        <translation>ORVA reçoit ce PC. Si l'entrée est supprimée dans ORVA, il revient à son état d'avant.</translation>
    </message>
    <message>
        <source>ORVA가 내 기기 목록을 보고 있습니다 (몇 초마다 이 화면의 작은 미리보기를 보냅니다).</source>
        <translation>ORVA affiche sa liste d'appareils (un petit aperçu de cet écran est envoyé toutes les quelques secondes).</translation>
    </message>
    <message>
        <source>ORVA에서 이 PC를 고르면 바로 보내기 시작합니다. 같은 네트워크에서만 됩니다.</source>
        <translation>Dès qu'ORVA choisit ce PC, l'envoi commence. Même réseau uniquement.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결하는 중…</source>
        <translation>Connexion au serveur ORVA…</translation>
    </message>
    <message>
        <source>연결하는 중…</source>
        <translation>Connexion…</translation>
    </message>
    <message>
        <source>연결</source>
        <translation>Connecter</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기 %1</source>
        <translation>ORVA Riradi Dezuro %1</translation>
    </message>
    <message>
        <source>이 컴퓨터의 화면을 Open Media Transport(OMT)로 같은 네트워크의 ORVA에 보냅니다.</source>
        <translation>Envoie l'écran de cet ordinateur à ORVA sur le même réseau via Open Media Transport (OMT).</translation>
    </message>
</context>
<context>
    <name>orva::sender::main</name>
    <message>
        <source>열기</source>
        <translation>Ouvrir</translation>
    </message>
    <message>
        <source>보내기 시작</source>
        <translation>Démarrer l'envoi</translation>
    </message>
    <message>
        <source>보내기 중지</source>
        <translation>Arrêter l'envoi</translation>
    </message>
    <message>
        <source>끝내기</source>
        <translation>Quitter</translation>
    </message>
    <message>
        <source>ORVA 화면 보내기</source>
        <translation>ORVA Riradi Dezuro</translation>
    </message>
    <message>
        <source>ORVA로 송출 중 (받는 곳 %1)</source>
        <translation>Envoi vers ORVA (récepteurs : %1)</translation>
    </message>
    <message>
        <source>보내는 중 (받는 곳 %1)</source>
        <translation>Envoi en cours (récepteurs : %1)</translation>
    </message>
    <message>
        <source>정지 화면 (디스플레이 연결 끊김)</source>
        <translation>Image figée (écran déconnecté)</translation>
    </message>
    <message>
        <source>정지 화면 (창 닫힘)</source>
        <translation>Image figée (fenêtre fermée)</translation>
    </message>
    <message>
        <source>정지 화면 (화면을 가져올 수 없음)</source>
        <translation>Image figée (capture de l'écran impossible)</translation>
    </message>
    <message>
        <source>ORVA로 송출 중: ORVA에서 이 PC를 골랐습니다.</source>
        <translation>Envoi vers ORVA : ORVA a choisi ce PC.</translation>
    </message>
</context>
<context>
    <name>orva::sender::OrvaLink</name>
    <message>
        <source>기기 PIN은 8자리입니다 (숫자 0·1과 글자 O·I·L은 쓰지 않습니다).</source>
        <translation>Un code PIN d'appareil compte 8 caractères (jamais les chiffres 0 et 1 ni les lettres O, I et L).</translation>
    </message>
    <message>
        <source>ORVA 서버가 제때 답하지 않았습니다. 잠시 뒤에 다시 하세요.</source>
        <translation>Le serveur ORVA n'a pas répondu à temps. Réessayez dans un instant.</translation>
    </message>
    <message>
        <source>ORVA 서버에 연결할 수 없습니다. 인터넷 연결을 확인하세요.</source>
        <translation>Impossible de joindre le serveur ORVA. Vérifiez la connexion Internet.</translation>
    </message>
    <message>
        <source>ORVA 서버 오류 (%1)</source>
        <translation>Erreur du serveur ORVA (%1)</translation>
    </message>
    <message>
        <source>이 PIN을 가진 계정이 없습니다. ORVA 설정 › 내 기기의 8자리 기기 PIN을 확인하세요.</source>
        <translation>Aucun compte n'a ce code PIN. Vérifiez le code PIN à 8 caractères dans Paramètres ORVA › Mes appareils.</translation>
    </message>
    <message>
        <source>이 계정에 연결된 기기가 너무 많습니다. ORVA 설정 › 내 기기에서 쓰지 않는 기기를 해제하세요.</source>
        <translation>Ce compte a trop d'appareils connectés. Retirez-en un que vous n'utilisez plus dans Paramètres ORVA › Mes appareils.</translation>
    </message>
    <message>
        <source>너무 많이 시도했습니다. %1분 뒤에 다시 하세요.</source>
        <translation>Trop de tentatives. Réessayez dans %1 min.</translation>
    </message>
    <message>
        <source>이 PC에 연결 정보를 저장할 수 없습니다: %1</source>
        <translation>Impossible d'enregistrer la connexion sur ce PC : %1</translation>
    </message>
    <message>
        <source>ORVA가 이 PC를 골랐지만 보내기를 시작할 수 없습니다: %1</source>
        <translation>ORVA a choisi ce PC, mais l'envoi ne peut pas démarrer : %1</translation>
    </message>
    <message>
        <source>%1은(는) 쓸 수 있는 주소가 아닙니다</source>
        <translation>%1 n'est pas une adresse utilisable</translation>
    </message>
    <message>
        <source>%1은(는) 암호화되지 않았고 이 PC에 있지도 않습니다</source>
        <translation>%1 n'est pas chiffrée et ne se trouve pas sur ce PC</translation>
    </message>
    <message>
        <source>%1: %2 주소만 쓸 수 있습니다</source>
        <translation>%1 : seules les adresses %2 sont possibles</translation>
    </message>
    <message>
        <source>ORVA 서버 주소가 기기 키를 보내기에 안전하지 않습니다: %1</source>
        <translation>L'adresse du serveur ORVA n'est pas sûre pour la clé de l'appareil : %1</translation>
    </message>
    <message>
        <source>ORVA 릴레이 주소가 이 기기에 안전하지 않습니다: %1</source>
        <translation>L'adresse du relais ORVA n'est pas sûre pour cet appareil : %1</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다.</source>
        <translation>Le proxy %1 a refusé la connexion.</translation>
    </message>
    <message>
        <source>407: 사용자 이름과 암호가 필요합니다</source>
        <translation>407 : identifiants requis</translation>
    </message>
    <message>
        <source>403: 허용되지 않습니다</source>
        <translation>403 : non autorisé</translation>
    </message>
    <message>
        <source>프록시 %1에서 연결을 거부했습니다 (%2).</source>
        <translation>Le proxy %1 a refusé la connexion (%2).</translation>
    </message>
    <message>
        <source>이 프로그램은 프록시 %1을(를) 쓸 수 없습니다 (%2에서 설정).</source>
        <translation>Ce programme ne peut pas utiliser le proxy %1 (défini dans %2).</translation>
    </message>
    <message>
        <source>프록시 %1에 연결할 수 없습니다. 프록시 설정을 확인하세요.</source>
        <translation>Impossible de joindre le proxy %1. Vérifiez les réglages du proxy.</translation>
    </message>
</context>
<context>
    <name>orva::sender::SenderSettings</name>
    <message>
        <source>%1 - 화면 %2</source>
        <translation>%1 - Écran %2</translation>
    </message>
</context>
<context>
    <name>ProcessLoopback</name>
    <message>
        <source>사운드 서버에 연결할 수 없습니다 (%1)</source>
        <translation>Impossible de se connecter au serveur de son (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 출력 장치의 모니터를 열지 않습니다</source>
        <translation>Le serveur de son n'ouvre pas le moniteur de la sortie</translation>
    </message>
    <message>
        <source>사운드 서버가 응답하지 않습니다</source>
        <translation>Le serveur de son ne répond pas</translation>
    </message>
    <message>
        <source>기본 출력 장치의 모니터를 열 수 없습니다 (%1)</source>
        <translation>Impossible d'ouvrir le moniteur de la sortie par défaut (%1)</translation>
    </message>
    <message>
        <source>오디오 형식을 열 수 없습니다 (%1)</source>
        <translation>Impossible d'ouvrir le format audio (%1)</translation>
    </message>
    <message>
        <source>캡처를 시작할 수 없습니다 (%1)</source>
        <translation>Impossible de démarrer la capture (%1)</translation>
    </message>
    <message>
        <source>사운드 서버가 멈췄습니다</source>
        <translation>le serveur de son s'est arrêté</translation>
    </message>
    <message>
        <source>사운드 서버가 연결을 받지 않습니다</source>
        <translation>le serveur de son refuse la connexion</translation>
    </message>
    <message>
        <source>그런 장치나 서버가 없습니다</source>
        <translation>aucun périphérique ni serveur de ce nom</translation>
    </message>
    <message>
        <source>사운드 서버가 녹음을 끊었습니다</source>
        <translation>le serveur de son a mis fin à l'enregistrement</translation>
    </message>
    <message>
        <source>사운드 서버가 접근을 막았습니다</source>
        <translation>le serveur de son refuse l'accès</translation>
    </message>
    <message>
        <source>사운드 서버가 제때 답하지 않습니다</source>
        <translation>le serveur de son n'a pas répondu à temps</translation>
    </message>
    <message>
        <source>사운드 서버와의 연결이 끊어졌습니다 (%1). 다시 연결하는 중…</source>
        <translation>Connexion au serveur de son perdue (%1) ; reconnexion en cours…</translation>
    </message>
    <message>
        <source>녹음이 끊어졌습니다 (%1). 다시 여는 중…</source>
        <translation>L'enregistrement s'est interrompu (%1) ; réouverture en cours…</translation>
    </message>
    <message>
        <source>시스템 소리를 보내려면 PulseAudio 또는 PipeWire가 필요합니다</source>
        <translation>Pour envoyer le son de l'ordinateur, PulseAudio ou PipeWire est nécessaire</translation>
    </message>
    <message>
        <source>프로세스 루프백을 시작할 수 없습니다 (%1, Windows 10 2004 이상 필요)</source>
        <translation>Impossible de démarrer le loopback de processus (%1, Windows 10 2004 ou ultérieur requis)</translation>
    </message>
    <message>
        <source>Windows 오디오가 응답하지 않습니다</source>
        <translation>L’audio de Windows ne répond pas</translation>
    </message>
    <message>
        <source>프로세스 루프백 장치를 열 수 없습니다 (%1)</source>
        <translation>Impossible d’ouvrir le périphérique de loopback de processus (%1)</translation>
    </message>
    <message>
        <source>Windows 오디오가 프로세스 루프백 장치를 열지 않습니다</source>
        <translation>L’audio de Windows n’ouvre pas le périphérique de loopback de processus</translation>
    </message>
    <message>
        <source>기본 출력 장치를 열 수 없습니다 (%1)</source>
        <translation>Impossible d’ouvrir le périphérique de sortie par défaut (%1)</translation>
    </message>
    <message>
        <source>오디오 장치가 없어졌거나 바뀌었습니다</source>
        <translation>le périphérique audio a été retiré ou changé</translation>
    </message>
    <message>
        <source>Windows 오디오 서비스가 실행 중이 아닙니다</source>
        <translation>le service audio de Windows n’est pas en cours d’exécution</translation>
    </message>
    <message>
        <source>장치가 이 오디오 형식을 받지 않습니다</source>
        <translation>le périphérique n’accepte pas ce format audio</translation>
    </message>
    <message>
        <source>다른 프로그램이 장치를 혼자 쓰고 있습니다</source>
        <translation>un autre programme utilise le périphérique en exclusivité</translation>
    </message>
    <message>
        <source>출력 장치가 없습니다</source>
        <translation>il n’y a aucun périphérique de sortie</translation>
    </message>
    <message>
        <source>이 장치에서는 소리를 녹음할 수 없습니다</source>
        <translation>impossible d’enregistrer le son de ce périphérique</translation>
    </message>
    <message>
        <source>Windows 오디오 오류</source>
        <translation>erreur de l’audio de Windows</translation>
    </message>
</context>
<context>
    <name>orva::sender::PortalCapture</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Pas de bus de session : le portail de partage d'écran est inutilisable</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌습니다. 다시 연결하는 중… (%1)</source>
        <translation>Le flux du partage d'écran a été perdu ; reconnexion… (%1)</translation>
    </message>
    <message>
        <source>화면 공유 스트림이 끊어졌고 다시 연결할 수 없습니다: %1</source>
        <translation>Le flux du partage d'écran a été perdu et ne peut pas être rétabli : %1</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2)을 벗어나, 화면 안에 있는 부분만 보냅니다</source>
        <translation>La région choisie dépasse l'écran partagé (%1×%2) ; seule la partie à l'écran est envoyée</translation>
    </message>
    <message>
        <source>선택한 영역이 공유된 화면(%1×%2) 밖에 있어 마지막 그림을 계속 보냅니다</source>
        <translation>La région choisie est en dehors de l'écran partagé (%1×%2) ; la dernière image continue d'être envoyée</translation>
    </message>
    <message>
        <source>PipeWire 화면 스트림을 열 수 없습니다: %1</source>
        <translation>Impossible d'ouvrir le flux d'écran PipeWire : %1</translation>
    </message>
</context>
<context>
    <name>orva::sender::wayland::ScreenCastPortal</name>
    <message>
        <source>세션 버스에 연결할 수 없어 화면 공유 포털을 쓸 수 없습니다</source>
        <translation>Pas de bus de session : le portail de partage d'écran est inutilisable</translation>
    </message>
    <message>
        <source>화면 공유 포털(org.freedesktop.portal.ScreenCast)이 없습니다: %1</source>
        <translation>Aucun portail de partage d'écran (org.freedesktop.portal.ScreenCast) : %1</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 창을 고를 수 없습니다</source>
        <translation>Le partage d'écran de ce bureau ne permet pas de choisir une fenêtre</translation>
    </message>
    <message>
        <source>이 데스크톱의 화면 공유로는 화면을 고를 수 없습니다</source>
        <translation>Le partage d'écran de ce bureau ne permet pas de choisir un écran</translation>
    </message>
    <message>
        <source>화면 공유 포털 오류: %1</source>
        <translation>Erreur du portail de partage d'écran : %1</translation>
    </message>
    <message>
        <source>화면 공유가 취소되었습니다</source>
        <translation>Le partage d'écran a été annulé</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 거부했습니다</source>
        <translation>Le bureau a refusé le partage d'écran</translation>
    </message>
    <message>
        <source>화면 공유 포털이 보낼 화면을 주지 않았습니다</source>
        <translation>Le portail de partage d'écran n'a fourni aucun écran à envoyer</translation>
    </message>
    <message>
        <source>데스크톱이 화면 공유를 끝냈습니다</source>
        <translation>Le bureau a mis fin au partage d'écran</translation>
    </message>
</context>
</TS>
